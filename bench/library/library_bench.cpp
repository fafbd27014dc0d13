// Import figures: importing tagged files against a bare tag-reading loop in the same
// run, re-importing unchanged files. Run it as it is, and under `taskset -c 0` for one core.
#include "bench_list_window.h"
#include "library/database.h"
#include "library/tag_library.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "toolkit/windows.h"
#include "ui/ids.h"
#include "ui/import_commands.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>
#include <taglib/tag_c.h>

namespace {

constexpr int kFiles = 10000;

QTemporaryDir *gWork = nullptr;
QString gMusic;
QStringList gPaths;

bool MakeTone(const QString &path, const QString &codec, int index) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=%1:duration=3").arg(300 + index * 50), QStringLiteral("-c:a"), codec,
                  QStringLiteral("-metadata"), QStringLiteral("title=Titre %1").arg(index),
                  QStringLiteral("-metadata"), QStringLiteral("artist=Artiste %1").arg(index),
                  QStringLiteral("-metadata"), QStringLiteral("album=Album %1").arg(index), path});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

// 10,000 tagged files in 100 folders: copies of a few encoded tones, MP3, M4A and OGG.
bool MakeMusic() {
    const QStringList sources = {gWork->filePath(QStringLiteral("a.mp3")), gWork->filePath(QStringLiteral("b.m4a")),
                                 gWork->filePath(QStringLiteral("c.ogg")), gWork->filePath(QStringLiteral("d.mp3"))};
    const QStringList codecs = {QStringLiteral("libmp3lame"), QStringLiteral("aac"), QStringLiteral("libvorbis"),
                                QStringLiteral("libmp3lame")};
    QList<QByteArray> bytes;
    for (int i = 0; i < sources.size(); ++i) {
        QFile source(sources[i]);
        if (!MakeTone(sources[i], codecs[i], i) || !source.open(QIODevice::ReadOnly))
            return false;
        bytes << source.readAll();
    }
    gMusic = gWork->filePath(QStringLiteral("music"));
    for (int i = 0; i < kFiles; ++i) {
        const QString folder = QStringLiteral("%1/dossier %2").arg(gMusic).arg(i % 100);
        QDir().mkpath(folder);
        const int source = i % sources.size();
        const QString path =
            QStringLiteral("%1/morceau %2.%3").arg(folder).arg(i).arg(QFileInfo(sources[source]).suffix());
        // Written rather than copied: QFile::copy syncs each copy to disk, a minute for all of them.
        QFile copy(path);
        if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes[source]) != bytes[source].size())
            return false;
        gPaths << path;
    }
    return true;
}

void FreshLibrary() {
    CloseLibraryDatabase();
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(LibraryDatabasePath() + QLatin1String(suffix));
    OpenLibraryDatabase();
}

double Seconds(clockid_t clock) {
    timespec now {};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Wall-clock, process and calling-thread CPU seconds of one call.
struct Spent {
    double wall = 0, cpu = 0, thread = 0;
};

template <typename F>
Spent Measure(F &&work) {
    const double wall = Seconds(CLOCK_MONOTONIC), cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID),
                 thread = Seconds(CLOCK_THREAD_CPUTIME_ID);
    work();
    return {Seconds(CLOCK_MONOTONIC) - wall, Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu,
            Seconds(CLOCK_THREAD_CPUTIME_ID) - thread};
}

// Open, read title, artist, album and length, close, through the binding alone, on
// one thread. The binding's string bookkeeping is off in this process (the player
// turns it off), so each text is freed on its own, as the import frees them.
void BareTagLoopOnce() {
    taglib_set_strings_unicode(1);
    for (const QString &path : gPaths) {
        TagLib_File *file = taglib_file_new(QFile::encodeName(path).constData());
        if (!file)
            continue;
        if (TagLib_Tag *tag = taglib_file_tag(file)) {
            for (char *text : {taglib_tag_title(tag), taglib_tag_artist(tag), taglib_tag_album(tag)}) {
                benchmark::DoNotOptimize(text);
                taglib_free(text);
            }
        }
        if (const TagLib_AudioProperties *properties = taglib_file_audioproperties(file))
            benchmark::DoNotOptimize(taglib_audioproperties_length(properties));
        taglib_file_free(file);
    }
}

// Answers the folder command's two boxes: the music folder, sub-folders too.
class FolderAnswers : public tk::Dialogs {
public:
    void message(const QString &, const QString &, tk::Icon) override {}
    tk::Answer askYesNo(const QString &, const QString &) override { return tk::Answer::Yes; }
    tk::Answer confirmDeletion(const QString &, const QString &) override { return tk::Answer::No; }
    tk::Answer askYesNoCancel(const QString &, const QString &, tk::Icon) override { return tk::Answer::Cancel; }
    tk::Answer confirmYesNoCancel(const QString &, const QString &, tk::Icon) override { return tk::Answer::Cancel; }
    QString input(const QString &, const QString &, const QString &) override { return {}; }
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QStringList openFiles(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(const QString &) override { return gMusic; }
    int chooseFromList(const QString &, const QStringList &) override { return -1; }
};

// Each run takes the bare loop, then the whole folder command (walk, progress window,
// import, list reload) into an empty library, then the walk alone as a pasted folder
// is imported; each import's rate is a percentage of the bare loop's in the same run,
// so a load that comes and goes weighs on the pair alike.
void ImportAgainstBareLoop(benchmark::State &state) {
    auto previous = tk::InstallDialogs(std::make_unique<FolderAnswers>());
    const double files = double(gPaths.size());
    for (auto _ : state) {
        const Spent bare = Measure(BareTagLoopOnce);
        FreshLibrary();
        const Spent command = Measure(ImportFolderCommand);
        FreshLibrary();
        const Spent walk = Measure([] { ImportFolder(gMusic, std::nullopt); });
        state.SetIterationTime(command.wall);
        state.counters["bare_files_s"] = files / bare.wall;
        state.counters["command_files_s"] = files / command.wall;
        state.counters["command_pct"] = 100 * bare.wall / command.wall;
        state.counters["walk_pct"] = 100 * bare.wall / walk.wall;
        // CPU of every thread of the process, against the bare loop's.
        state.counters["command_cpu_x"] = command.cpu / bare.cpu;
        state.counters["bare_us_file"] = 1e6 * bare.cpu / files;
        state.counters["ui_us_file"] = 1e6 * command.thread / files;
    }
    tk::InstallDialogs(std::move(previous));
}

void ReimportUnchangedFiles(benchmark::State &state) {
    FreshLibrary();
    ImportFolder(gMusic, std::nullopt);
    for (auto _ : state)
        ImportFolder(gMusic, std::nullopt);
    state.SetItemsProcessed(state.iterations() * gPaths.size());
}

double Min(const std::vector<double> &values) {
    return *std::min_element(values.begin(), values.end());
}

double Max(const std::vector<double> &values) {
    return *std::max_element(values.begin(), values.end());
}

// Five runs of one pass each, reported as min, median and max.
void FiveRuns(benchmark::internal::Benchmark *runs) {
    runs->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(5)
        ->ComputeStatistics("min", Min)
        ->ComputeStatistics("max", Max)
        ->ReportAggregatesOnly(true);
}

}  // namespace

BENCHMARK(ImportAgainstBareLoop)->Apply(FiveRuns)->UseManualTime();
BENCHMARK(ReimportUnchangedFiles)->Apply(FiveRuns)->UseRealTime();

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir work;
    gWork = &work;
    qputenv("XDG_DATA_HOME", work.filePath(QStringLiteral("data")).toUtf8());
    QApplication app(argc, argv);
    if (!LoadTagLibrary() || !MakeMusic()) {
        std::fprintf(stderr, "cannot load the tag library or make the files (ffmpeg)\n");
        return 1;
    }
    OpenLibraryListWindow();
    return RunLibraryBenchmarks(argc, argv);
}
