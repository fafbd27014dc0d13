// Import figures: a pasted folder of varied tagged files imported into an empty library,
// against a bare loop that walks the same folder and reads the same tags on as many
// threads, in the same run; re-importing unchanged files. Run it as it is, and under
// `taskset -c 0` for one core. ONDELYS_BENCH_FILES sets how many files (20,000).
#include "bench_list_window.h"
#include "library/database.h"
#include "library/folder_import.h"
#include "library/tag_library.h"
#include "ui/library/import_commands.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <ctime>
#include <dirent.h>
#include <random>
#include <sched.h>
#include <string>
#include <sys/stat.h>
#include <sqlite3.h>
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tfile.h>
#include <taglib/tpropertymap.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

QTemporaryDir *gWork = nullptr;
QString gMusic;
int gFileCount = 20000;
// ONDELYS_BENCH_ONLY=paste or bare runs one side alone, for a profiler; its ratios mean nothing.
QByteArray gOnly;
constexpr int kArtists = 8, kAlbums = 5;  // 40 folders, two levels deep

// ---- The varied files ----------------------------------------------------------------

// One encode: MP3 ones carry no tag (the bench writes them), M4A and OGG ones are tagged by ffmpeg.
struct Base {
    QString path;
    QByteArray bytes;
};

bool RunFfmpeg(const QStringList &arguments) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                             QStringLiteral("-y")} +
                     arguments);
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// A swept tone with some noise, so that VBR encodes vary their frames.
QString Source(int index, int channels, int rate, int seconds) {
    const QString one = QStringLiteral("0.3*sin(2*PI*(%1+%2*t)*t)+0.05*(random(%3)-0.5)")
                            .arg(150 + 37 * index)
                            .arg(40 + index)
                            .arg(index);
    return QStringLiteral("aevalsrc=%1:s=%2:d=%3")
        .arg(channels == 2 ? one + QLatin1Char('|') + one : one)
        .arg(rate)
        .arg(seconds);
}

// Texts in the languages the player's users tag with: accented French, Cyrillic,
// Japanese, Arabic, plain English.
struct Words {
    const char *title, *artist, *album;
};
const Words kWords[] = {
    {"Chanson d'été n°", "Zoé Château", "Mémoires à l'aube"},
    {"Песня о ветре ", "Алла Горская", "Зимняя дорога"},
    {"夜明けの歌 ", "山田花子", "東京の夏"},
    {"أغنية الليل ", "فيروز حداد", "ذكريات البحر"},
    {"Morning Song ", "The Quiet Hours", "Northbound"},
};
constexpr int kLanguages = int(std::size(kWords));

QList<Base> MakeBases() {
    QList<Base> bases;
    const QString folder = gWork->filePath(QStringLiteral("bases"));
    QDir().mkpath(folder);
    // 24 MP3 encodes: CBR 32-320 kbit/s, with and without their Xing frame, and VBR
    // qualities 0-9, mono and stereo, at 22.05-48 kHz.
    const int rates[] = {44100, 48000, 32000, 22050, 44100, 24000};
    const int cbr[] = {64, 128, 192, 320, 96, 160, 256, 32};
    for (int i = 0; i < 24; ++i) {
        const int channels = i % 3 == 0 ? 1 : 2, rate = rates[i % 6], seconds = 2 + i % 3;
        QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         Source(i, channels, rate, seconds), QStringLiteral("-c:a"), QStringLiteral("libmp3lame")};
        if (i % 2 == 0)
            args << QStringLiteral("-b:a")
                 << QStringLiteral("%1k").arg(rate < 32000 ? std::min(cbr[i % 8], 160) : cbr[i % 8]);
        else
            args << QStringLiteral("-q:a") << QString::number((i / 2) % 10);
        args << QStringLiteral("-map_metadata") << QStringLiteral("-1") << QStringLiteral("-id3v2_version")
             << QStringLiteral("0") << QStringLiteral("-write_id3v1") << QStringLiteral("0")
             << QStringLiteral("-write_xing") << (i % 4 == 2 ? QStringLiteral("0") : QStringLiteral("1"));
        const QString path = QStringLiteral("%1/base%2.mp3").arg(folder).arg(i);
        bases << Base{path, {}};
        if (!RunFfmpeg(args << path))
            return {};
    }
    // 8 M4A, 8 OGG, 8 FLAC and 8 Opus encodes, each with its own tags (the FLAC and Opus
    // ones with album artist, numbers and gains too).
    const char *const kCodecs[][2] = {{"m4a", "aac"}, {"ogg", "libvorbis"}, {"flac", "flac"}, {"opus", "libopus"}};
    for (int i = 0; i < 32; ++i) {
        const char *const *codec = kCodecs[i / 8];
        const Words &words = kWords[i % kLanguages];
        const QString path = QStringLiteral("%1/base%2.%3").arg(folder).arg(24 + i).arg(codec[0]);
        QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         Source(24 + i, 1 + i % 2, i >= 24 ? 48000 : 44100, 2 + i % 3), QStringLiteral("-c:a"),
                         QString::fromLatin1(codec[1])};
        if (i >= 16)
            args << QStringLiteral("-metadata") << QStringLiteral("album_artist=Divers") << QStringLiteral("-metadata")
                 << QStringLiteral("track=%1/12").arg(1 + i % 12) << QStringLiteral("-metadata")
                 << QStringLiteral("disc=1") << QStringLiteral("-metadata") << QStringLiteral("date=2009")
                 << QStringLiteral("-metadata") << QStringLiteral("genre=Jazz") << QStringLiteral("-metadata")
                 << (i >= 24 ? QStringLiteral("R128_TRACK_GAIN=-512")
                             : QStringLiteral("REPLAYGAIN_TRACK_GAIN=-6.5 dB"));
        args << QStringLiteral("-metadata") << QStringLiteral("title=%1%2").arg(QString::fromUtf8(words.title)).arg(i)
             << QStringLiteral("-metadata") << QStringLiteral("artist=") + QString::fromUtf8(words.artist)
             << QStringLiteral("-metadata") << QStringLiteral("album=") + QString::fromUtf8(words.album);
        args << path;
        bases << Base{path, {}};
        if (!RunFfmpeg(args))
            return {};
    }
    for (Base &base : bases) {
        QFile file(base.path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        base.bytes = file.readAll();
    }
    return bases;
}

void Append32(QByteArray &out, quint32 value, bool syncsafe) {
    for (int shift = 3; shift >= 0; --shift)
        out.append(char(syncsafe ? (value >> (7 * shift)) & 0x7F : (value >> (8 * shift)) & 0xFF));
}

// A text in a frame's encoding: 0 Latin-1, 1 UTF-16 with its byte order mark, 3 UTF-8.
QByteArray Encoded(const QString &text, int encoding) {
    if (encoding == 0)
        return text.toLatin1();
    if (encoding == 3)
        return text.toUtf8();
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

QByteArray Terminator(int encoding) {
    return encoding == 1 ? QByteArray(2, '\0') : QByteArray(1, '\0');
}

class Id3v2 {
public:
    Id3v2(int version, int encoding) : version_(version), encoding_(encoding) {}
    void text(const char *id, const QString &value) { frame(id, char(encoding_) + Encoded(value, encoding_)); }
    // A comment or lyrics frame: language, empty description, text.
    void longText(const char *id, const QString &value) {
        frame(id, char(encoding_) + QByteArray("fra") + Encoded(QString(), encoding_) + Terminator(encoding_) +
                      Encoded(value, encoding_));
    }
    void picture(const QByteArray &jpeg) {
        frame("APIC", QByteArray(1, '\0') + QByteArray("image/jpeg", 11) + char(3) + QByteArray(1, '\0') + jpeg);
    }
    QByteArray bytes(int padding) const {
        QByteArray out("ID3");
        out.append(char(version_));
        out.append(2, '\0');
        Append32(out, quint32(frames_.size() + padding), true);
        return out + frames_ + QByteArray(padding, '\0');
    }

private:
    void frame(const char *id, const QByteArray &content) {
        frames_.append(id, 4);
        Append32(frames_, quint32(content.size()), version_ == 4);
        frames_.append(2, '\0');
        frames_.append(content);
    }
    int version_, encoding_;
    QByteArray frames_;
};

QByteArray Id3v1(const QString &title, const QString &artist, const QString &album, int track) {
    auto field = [](const QString &text, int size) {
        QByteArray bytes = text.toLatin1().left(size);
        return bytes + QByteArray(size - bytes.size(), '\0');
    };
    QByteArray tag("TAG");
    tag += field(title, 30) + field(artist, 30) + field(album, 30) + QByteArray("2024") + field(QString(), 28);
    tag.append('\0');
    tag.append(char(track % 256));
    tag.append(char(12));
    return tag;
}

// File i's bytes: one of the MP3 encodes with its own tags, of one of six kinds:
// ID3v2.3 in UTF-16, ID3v2.3 in Latin-1 with an ID3v1 tag too, ID3v2.4 in UTF-8,
// ID3v1 alone, ID3v2.3 or 2.4 with long texts (a 300-character title, a comment and
// lyrics of some kilobytes) and a cover of 20-80 KB.
QByteArray TaggedMp3(const QList<Base> &bases, int i, std::mt19937 &random) {
    const QByteArray &audio = bases[int(random() % 24)].bytes;
    const Words &words = kWords[i % kLanguages];
    const bool latin = i % kLanguages == 0 || i % kLanguages == 4;
    QString title = QString::fromUtf8(words.title) + QString::number(i);
    const QString artist = QString::fromUtf8(words.artist) + QStringLiteral(" %1").arg(i % 97);
    const QString album = QString::fromUtf8(words.album) + QStringLiteral(" %1").arg(i % 31);
    const int kind = int(random() % 20);
    if (kind < 2 && latin)  // ID3v1 alone: Latin texts only
        return audio + Id3v1(title, artist, album, i);
    const bool isLong = kind >= 17;
    const int version = kind % 2 == 0 ? 3 : 4;
    const int encoding = version == 4 ? 3 : (latin && kind % 4 == 2 ? 0 : 1);
    Id3v2 tag(version, encoding);
    if (isLong)
        title += QLatin1Char(' ') + QString::fromUtf8(words.album).repeated(300 / int(std::strlen(words.album)) + 1);
    tag.text("TIT2", title);
    tag.text("TPE1", artist);
    tag.text("TALB", album);
    tag.text("TRCK", QString::number(i % 20 + 1));
    tag.text(version == 4 ? "TDRC" : "TYER", QString::number(1960 + i % 60));
    tag.text("TCON", QStringLiteral("Chanson"));
    if (isLong) {
        tag.longText("COMM", QString::fromUtf8(words.title).repeated(40 + int(random() % 80)));
        tag.longText("USLT", (QString::fromUtf8(words.title) + QLatin1Char('\n')).repeated(100 + int(random() % 200)));
        QByteArray jpeg(20000 + int(random() % 60000), Qt::Uninitialized);
        for (char &byte : jpeg)
            byte = char(random());
        jpeg.replace(0, 4, "\xFF\xD8\xFF\xE0");
        tag.picture(jpeg);
    }
    QByteArray file = tag.bytes(int(random() % 3) * 1024) + audio;
    if (kind % 4 == 2 && encoding == 0)
        file += Id3v1(title, artist, album, i);
    return file;
}

// The set, written once per run of the program: gFileCount files in 40 folders, mostly
// MP3s with tags written here, 1 in 50 M4A and 1 in 50 OGG (copies of 8 tagged encodes each).
bool MakeMusic() {
    const QList<Base> bases = MakeBases();
    if (bases.isEmpty())
        return false;
    gMusic = gWork->filePath(QStringLiteral("music"));
    std::mt19937 random(20261216);
    for (int i = 0; i < gFileCount; ++i) {
        const int folder = i % (kArtists * kAlbums);
        const Words &folderWords = kWords[folder % kLanguages];
        const QString dir = QStringLiteral("%1/%2 %3/%4 %5")
                                .arg(gMusic, QString::fromUtf8(folderWords.artist))
                                .arg(folder / kAlbums)
                                .arg(QString::fromUtf8(folderWords.album))
                                .arg(folder % kAlbums);
        if (i < kArtists * kAlbums)
            QDir().mkpath(dir);
        QByteArray bytes;
        QString extension = QStringLiteral("mp3");
        if (i % 50 == 7) {
            const Base &base = bases[24 + int(random() % 8)];
            bytes = base.bytes;
            extension = QStringLiteral("m4a");
        } else if (i % 50 == 32) {
            const Base &base = bases[32 + int(random() % 8)];
            bytes = base.bytes;
            extension = QStringLiteral("ogg");
        } else if (i % 50 == 17 || i % 50 == 44) {
            const Base &base = bases[40 + int(random() % 8)];
            bytes = base.bytes;
            extension = QStringLiteral("flac");
        } else if (i % 50 == 23 || i % 50 == 48) {
            const Base &base = bases[48 + int(random() % 8)];
            bytes = base.bytes;
            extension = QStringLiteral("opus");
        } else {
            bytes = TaggedMp3(bases, i, random);
        }
        // Written rather than copied: QFile::copy syncs each copy to disk.
        QFile file(QStringLiteral("%1/%2 %3.%4")
                       .arg(dir)
                       .arg(i / 40, 4, 10, QLatin1Char('0'))
                       .arg(QString::fromUtf8(kWords[i % kLanguages].title), extension));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    // Written out now, so that no write-back runs during the measures.
    ::sync();
    return true;
}

// ---- The two sides ---------------------------------------------------------------------

double Seconds(clockid_t clock) {
    timespec now {};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Wall-clock and whole-process CPU seconds (every thread) of one call.
struct Spent {
    double wall = 0, cpu = 0;
};

template <typename F>
Spent Measure(F &&work) {
    const double wall = Seconds(CLOCK_MONOTONIC), cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    work();
    return {Seconds(CLOCK_MONOTONIC) - wall, Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu};
}

int CoresAvailable() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
}

bool IsAudioName(const char *name) {
    const char *dot = std::strrchr(name, '.');
    if (!dot)
        return false;
    for (const char *extension : {".mp3", ".m4a", ".wav", ".ogg", ".oga", ".opus", ".flac", ".aif", ".aiff", ".wv"})
        if (strcasecmp(dot, extension) == 0)
            return true;
    return false;
}

// Depth first, in the order the folder lists its entries, as the import's walk goes.
void BareWalk(const std::string &folder, std::vector<std::string> &files) {
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent *entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const std::string path = folder + '/' + entry->d_name;
        if (entry->d_type == DT_DIR)
            BareWalk(path, files);
        else if (IsAudioName(entry->d_name))
            files.push_back(path);
    }
    closedir(dir);
}

// Walks the folder, then reads every tag (the property map) and the length of each file
// through TagLib opening it by name, on one thread per core the process may run on, as the
// import's workers do. Nothing is kept or written.
void BareTagLoopOnce() {
    std::vector<std::string> files;
    BareWalk(QFile::encodeName(gMusic).toStdString(), files);
    std::atomic<size_t> next{0};
    auto read = [&] {
        for (size_t i = next++; i < files.size(); i = next++) {
            TagLib::FileRef file(files[i].c_str(), true, TagLib::AudioProperties::Fast);
            if (file.isNull() || !file.file()->isValid())
                continue;
            const TagLib::PropertyMap properties = file.file()->properties();
            benchmark::DoNotOptimize(properties.size());
            if (const TagLib::AudioProperties *audio = file.audioProperties())
                benchmark::DoNotOptimize(audio->lengthInSeconds());
        }
    };
    std::vector<std::thread> threads;
    for (int i = 1; i < CoresAvailable(); ++i)
        threads.emplace_back(read);
    read();
    for (std::thread &thread : threads)
        thread.join();
}

void FreshLibrary() {
    CloseLibraryDatabase();
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(LibraryDatabasePath() + QLatin1String(suffix));
    OpenLibraryDatabase();
}

// When the import's last transaction committed: wall-clock and process CPU seconds,
// noted by the upsert connection's commit hook (called as the commit begins).
Spent gLastCommit;

int NoteCommit(void *) {
    gLastCommit = {Seconds(CLOCK_MONOTONIC), Seconds(CLOCK_PROCESS_CPUTIME_ID)};
    return 0;
}

// Ctrl+V of the music folder into the library list: the paste's import, the list reloaded,
// its first row selected (which waits for the list's last row). Gives the time from the
// paste to its last committed row, and to the list complete.
struct PasteSpent {
    Spent committed, listed;
};

PasteSpent PasteMusicFolder() {
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(gMusic)});
    QGuiApplication::clipboard()->setMimeData(data);
    sqlite3_commit_hook(Connection(UpsertConnection), NoteCommit, nullptr);
    const double wall = Seconds(CLOCK_MONOTONIC), cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    PasteFiles();
    const Spent listed{Seconds(CLOCK_MONOTONIC) - wall, Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu};
    sqlite3_commit_hook(Connection(UpsertConnection), nullptr, nullptr);
    return {{gLastCommit.wall - wall, gLastCommit.cpu - cpu}, listed};
}

// Reads every byte of the set once, so that both sides find it in the page cache.
void WarmPageCache() {
    std::vector<std::string> files;
    BareWalk(QFile::encodeName(gMusic).toStdString(), files);
    std::vector<char> buffer(1 << 16);
    for (const std::string &path : files) {
        if (FILE *file = std::fopen(path.c_str(), "rb")) {
            while (std::fread(buffer.data(), 1, buffer.size(), file) == buffer.size()) {
            }
            std::fclose(file);
        }
    }
}

double LoadAverage() {
    double load = -1;
    if (FILE *file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1)
            load = -1;
        std::fclose(file);
    }
    return load;
}

// Each run takes the bare loop and the paste of the folder into an empty library, in
// turn first (A,B then B,A ...); the import's rate is a percentage of the loop's in the
// same run, and its whole-process CPU a multiple of the loop's.
void PasteAgainstBareLoop(benchmark::State &state) {
    static int run = 0;
    const double files = double(gFileCount);
    for (auto _ : state) {
        const bool bareFirst = run++ % 2 == 0;
        const double loadBefore = LoadAverage();
        Spent bare;
        PasteSpent pasted;
        FreshLibrary();
        if (bareFirst && gOnly != "paste")
            bare = Measure(BareTagLoopOnce);
        if (gOnly != "bare")
            pasted = PasteMusicFolder();
        if (!bareFirst && gOnly != "paste")
            bare = Measure(BareTagLoopOnce);
        const Spent &paste = pasted.committed;
        const double load = std::max(loadBefore, LoadAverage());
        state.SetIterationTime(paste.wall);
        state.counters["bare_files_s"] = files / bare.wall;
        state.counters["paste_files_s"] = files / paste.wall;
        state.counters["paste_pct"] = 100 * bare.wall / paste.wall;
        state.counters["paste_cpu_x"] = paste.cpu / bare.cpu;
        state.counters["bare_us_file"] = 1e6 * bare.cpu / files;
        state.counters["paste_us_file"] = 1e6 * paste.cpu / files;
        state.counters["listed_pct"] = 100 * bare.wall / pasted.listed.wall;
        state.counters["listed_cpu_x"] = pasted.listed.cpu / bare.cpu;
        state.counters["load1"] = load;
        std::fprintf(stderr,
                     "run %d (%s first, %d cores): bare %.0f files/s, paste to its last commit %.0f files/s, "
                     "rate %.1f %%, "
                     "CPU %.3fx (bare %.1f us/file, paste %.1f us/file); to the list complete %.1f %%, CPU %.3fx; "
                     "load %.2f\n",
                     run, bareFirst ? "bare" : "paste", CoresAvailable(), files / bare.wall, files / paste.wall,
                     100 * bare.wall / paste.wall, paste.cpu / bare.cpu, 1e6 * bare.cpu / files,
                     1e6 * paste.cpu / files, 100 * bare.wall / pasted.listed.wall, pasted.listed.cpu / bare.cpu,
                     load);
    }
}

void ReimportUnchangedFiles(benchmark::State &state) {
    FreshLibrary();
    ImportFolder(gMusic, std::nullopt);
    for (auto _ : state)
        ImportFolder(gMusic, std::nullopt);
    state.SetItemsProcessed(state.iterations() * gFileCount);
}

double Min(const std::vector<double> &values) {
    return *std::min_element(values.begin(), values.end());
}

double Max(const std::vector<double> &values) {
    return *std::max_element(values.begin(), values.end());
}

// Runs of one pass each, reported as min, median and max.
void Runs(benchmark::internal::Benchmark *runs, int count) {
    runs->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(count)
        ->ComputeStatistics("min", Min)
        ->ComputeStatistics("max", Max)
        ->ReportAggregatesOnly(true);
}

}  // namespace

BENCHMARK(PasteAgainstBareLoop)->Apply([](auto *runs) { Runs(runs, 6); })->UseManualTime();
BENCHMARK(ReimportUnchangedFiles)->Apply([](auto *runs) { Runs(runs, 5); })->UseRealTime();

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (const int files = qEnvironmentVariableIntValue("ONDELYS_BENCH_FILES"); files > 0)
        gFileCount = files;
    gOnly = qgetenv("ONDELYS_BENCH_ONLY");
    QTemporaryDir work;
    gWork = &work;
    qputenv("XDG_DATA_HOME", work.filePath(QStringLiteral("data")).toUtf8());
    QApplication app(argc, argv);
    if (!LoadTagLibrary() || !MakeMusic()) {
        std::fprintf(stderr, "cannot load the tag library or make the files (ffmpeg)\n");
        return 1;
    }
    WarmPageCache();
    // The folder import's answer about sub-folders, which a paste follows.
    SetRecurseSubfolders(true);
    OpenLibraryListWindow();
    return RunLibraryBenchmarks(argc, argv);
}
