// Measuring 2,000 varied tracks with the player's workers (two, at the lowest priority, each
// file decoded through the engine and measured with libebur128: loudness, range, true peak,
// start and end of sound) against a bare loop of ffmpeg's ebur128 filter (with its true
// peak) over the same files on as many processes, one file after another on each. Three
// runs, the order turning each run; each run's ratio is the loop's wall time over ours.
#include "analysis/measuring.h"
#include "audio/audio_api.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <sched.h>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

// The encodes: each a tone that wanders, with noise, silence at both ends, 4 to 12 s.
struct Encode {
    // Also picks the container, and the encoder where the row names none, as the mp3 rows do.
    const char *ext;
    QStringList codec;
};

// Makes up to 40 files, ten encodes in each of four variants. One that ffmpeg fails to write is
// left out, so the list can be shorter.
QStringList MakeEncodes(const QDir &dir) {
    const std::vector<Encode> encodes = {
        {"mp3", {"-b:a", "128k"}}, {"mp3", {"-b:a", "320k"}}, {"mp3", {"-q:a", "2"}}, {"mp3", {"-q:a", "6"}},
        {"ogg", {"-c:a", "libvorbis", "-q:a", "3"}}, {"ogg", {"-c:a", "libvorbis", "-q:a", "7"}},
        {"m4a", {"-c:a", "aac", "-b:a", "160k"}}, {"flac", {"-c:a", "flac"}}, {"wav", {"-c:a", "pcm_s16le"}},
        {"opus", {"-c:a", "libopus", "-b:a", "96k"}},
    };
    QStringList made;
    int n = 0;
    for (int variant = 0; variant < 4; ++variant)
        for (const Encode &e : encodes) {
            // Lengths step through 4 to 12 s without repeating within nine files: n = 0 gives 4 s,
            // 1 gives 11 s, 2 gives 9 s. n advances on the next line even when the encode fails,
            // so names stay unique.
            const double seconds = 4 + (n * 7) % 9;
            const QString path = dir.filePath(QStringLiteral("e%1.%2").arg(n++).arg(QLatin1String(e.ext)));
            // The commas are escaped because ffmpeg would read a bare one as the start of another
            // filter. A 4 s file sounds from 0.5 to 3 s, leaving half a second of silence before
            // and one second after.
            const QString source =
                QStringLiteral("aevalsrc=exprs=if(between(t\\,0.5\\,%1)\\,0.3*sin(2*PI*(300+%2*t)*t)+0.02*(2*random(0)-1)\\,0):s=44100:d=%3")
                    .arg(seconds - 1).arg(20 + 15 * variant).arg(seconds);
            QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", source, "-ac", "2"};
            args << e.codec << path;
            if (QProcess::execute(QStringLiteral("ffmpeg"), args) == 0)
                made << path;
        }
    return made;
}

// Counts the cores this process may run on, not the machine's: pinned to two, it returns 2.
int Cores() {
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// Queues every file at once, then polls for results until there is one for each file. Starting the
// workers is inside the timing.
double Ours(const QStringList &files, int workers) {
    const auto start = Clock::now();
    analysis::StartMeasuring(workers);
    for (const QString &f : files)
        analysis::MeasureLater(f, 0);
    // A result without marks still counts as done, so a file that can't be measured doesn't keep
    // the loop waiting.
    int done = 0, measured = 0;
    while (done < files.size()) {
        for (const analysis::Measured &m : analysis::TakeMeasured()) {
            ++done;
            measured += m.marks.has_value();
        }
        // Sleeping leaves the cores to the workers, at the cost of noticing the last result about
        // 2 ms late.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    analysis::StopMeasuring();
    if (measured != files.size())
        std::fprintf(stderr, "only %d of %d measured\n", measured, int(files.size()));
    return seconds;
}

double Ffmpeg(const QStringList &files, int processes) {
    const auto start = Clock::now();
    // Shared by the threads, so each index is handed out once. With 5 files and 2 threads, 0 to 4
    // are work, and drawing 5 or 6 ends a loop.
    std::atomic<int> next{0};
    std::vector<std::thread> loops;
    for (int p = 0; p < processes; ++p)
        loops.emplace_back([&] {
            for (int i = next++; i < files.size(); i = next++) {
                QProcess ffmpeg;
                ffmpeg.start(QStringLiteral("ffmpeg"), {"-nostdin", "-nostats", "-hide_banner", "-i", files[i], "-af",
                                                        "ebur128=peak=true", "-f", "null", "-"});
                // Without -1 the wait would give up after 30 s.
                ffmpeg.waitForFinished(-1);
            }
        });
    // The threads hold references to this function's locals, so they must end before it returns.
    for (std::thread &t : loops)
        t.join();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int count = qEnvironmentVariableIsSet("ONDELYS_BENCH_FILES") ? qEnvironmentVariableIntValue("ONDELYS_BENCH_FILES") : 2000;
    if (!LoadAudioApi(QStringLiteral(ENGINE_LIB)))
        return 1;
    const std::u16string plugin = QStringLiteral(ENGINE_AAC_PLUGIN).toStdU16String();
    audio().PluginLoad(plugin.c_str(), AUDIO_UNICODE);
    QTemporaryDir scratch;
    const QDir dir(scratch.path());
    const QStringList encodes = MakeEncodes(dir);
    QStringList files;
    // With all 40 encodes made, 2,000 files are 50 copies of each, under names that keep the
    // suffix.
    for (int i = 0; i < count; ++i) {
        const QString &from = encodes[i % encodes.size()];
        files << dir.filePath(QStringLiteral("t%1%2").arg(i).arg(from.mid(from.lastIndexOf(QLatin1Char('.')))));
        QFile::copy(from, files.last());
    }
    // Both sides read the files from the page cache.
    for (const QString &f : files) {
        QFile file(f);
        if (file.open(QIODevice::ReadOnly))
            file.readAll();
    }
    const int cores = Cores();
    std::printf("%d files from %d encodes, %d cores, %d workers and %d ffmpeg processes\n", count,
                int(encodes.size()), cores, cores, cores);
    std::vector<double> ratios;
    for (int run = 0; run < 3; ++run) {
        double ours = 0, loop = 0;
        if (run % 2 == 0) {
            loop = Ffmpeg(files, cores);
            ours = Ours(files, cores);
        } else {
            ours = Ours(files, cores);
            loop = Ffmpeg(files, cores);
        }
        // The one-minute average, read after both sides ran, so it includes their own work; -1
        // means it couldn't be parsed.
        double load = 0;
        if (FILE *f = std::fopen("/proc/loadavg", "r")) {
            if (std::fscanf(f, "%lf", &load) != 1)
                load = -1;
            std::fclose(f);
        }
        // Above 1 means ours was faster: 60 s against 20 s gives 3.00x.
        ratios.push_back(loop / ours);
        std::printf("run %d: ours %.1f s (%.0f files/s), ffmpeg loop %.1f s (%.0f files/s), speed %.2fx, load %.2f\n",
                    run + 1, ours, count / ours, loop, count / loop, loop / ours, load);
    }
    // Index 1 below is the median only because there are exactly three runs.
    std::sort(ratios.begin(), ratios.end());
    std::printf("speed against the ffmpeg loop: min %.2fx median %.2fx max %.2fx\n", ratios.front(), ratios[1],
                ratios.back());
    return 0;
}
