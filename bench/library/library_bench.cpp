// Library figures: importing tagged files against a bare tag-reading loop, re-importing
// unchanged files, loading a 100,000-row list, one prefix-search keystroke, memory.
#include "library/database.h"
#include "library/import_commands.h"
#include "library/library_view.h"
#include "library/tag_library.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "toolkit/windows.h"
#include "ui/ids.h"
#include "ui/keyboard_navigation.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fstream>
#include <sqlite3.h>
#include <taglib/tag_c.h>
#include <unistd.h>

namespace {

constexpr int kFiles = 10000;
constexpr int kRows = 100000;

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
    for (int i = 0; i < sources.size(); ++i)
        if (!MakeTone(sources[i], codecs[i], i))
            return false;
    gMusic = gWork->filePath(QStringLiteral("music"));
    for (int i = 0; i < kFiles; ++i) {
        const QString folder = QStringLiteral("%1/dossier %2").arg(gMusic).arg(i % 100);
        QDir().mkpath(folder);
        const QString &source = sources[i % sources.size()];
        const QString path = QStringLiteral("%1/morceau %2.%3").arg(folder).arg(i).arg(QFileInfo(source).suffix());
        if (!QFile::copy(source, path))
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

void BareTagLoop(benchmark::State &state) {
    taglib_set_strings_unicode(1);
    for (auto _ : state) {
        for (const QString &path : gPaths) {
            TagLib_File *file = taglib_file_new(QFile::encodeName(path).constData());
            if (!file)
                continue;
            if (TagLib_Tag *tag = taglib_file_tag(file)) {
                benchmark::DoNotOptimize(taglib_tag_title(tag));
                benchmark::DoNotOptimize(taglib_tag_artist(tag));
                benchmark::DoNotOptimize(taglib_tag_album(tag));
                taglib_tag_free_strings();
            }
            if (const TagLib_AudioProperties *properties = taglib_file_audioproperties(file))
                benchmark::DoNotOptimize(taglib_audioproperties_length(properties));
            taglib_file_free(file);
        }
    }
    state.SetItemsProcessed(state.iterations() * gPaths.size());
}

// Answers the folder command's two boxes: the music folder, sub-folders too.
class FolderAnswers : public tk::Dialogs {
public:
    void message(const QString &, const QString &, tk::Icon) override {}
    tk::Answer askYesNo(const QString &, const QString &) override { return tk::Answer::Yes; }
    tk::Answer confirmDeletion(const QString &, const QString &) override { return tk::Answer::No; }
    tk::Answer askYesNoCancel(const QString &, const QString &, tk::Icon) override { return tk::Answer::Cancel; }
    QString input(const QString &, const QString &, const QString &) override { return {}; }
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QStringList openFiles(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(const QString &) override { return gMusic; }
    int chooseFromList(const QString &, const QStringList &) override { return -1; }
};

// The whole folder command: count pass, progress window, import, list reload.
void ImportNewFiles(benchmark::State &state) {
    auto previous = tk::InstallDialogs(std::make_unique<FolderAnswers>());
    for (auto _ : state) {
        state.PauseTiming();
        FreshLibrary();
        state.ResumeTiming();
        ImportFolderCommand();
    }
    tk::InstallDialogs(std::move(previous));
    state.SetItemsProcessed(state.iterations() * gPaths.size());
}

// The walk alone, as a pasted folder is imported: no boxes, no progress window, no reload.
void ImportNewFilesWalkOnly(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        FreshLibrary();
        state.ResumeTiming();
        ImportFolder(gMusic);
    }
    state.SetItemsProcessed(state.iterations() * gPaths.size());
}

void ReimportUnchangedFiles(benchmark::State &state) {
    FreshLibrary();
    ImportFolder(gMusic);
    for (auto _ : state)
        ImportFolder(gMusic);
    state.SetItemsProcessed(state.iterations() * gPaths.size());
}

// 100,000 rows, written in one transaction to keep the set-up short.
void MakeBigLibrary() {
    FreshLibrary();
    sqlite3 *db = Connection(UpsertConnection);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO tracks VALUES (?,?,?,?,?,?)", -1, &insert, nullptr);
    for (int i = 0; i < kRows; ++i) {
        const QByteArray path = QStringLiteral("/musique/dossier %1/morceau %2.mp3").arg(i % 500).arg(i).toUtf8();
        const QByteArray artist = QStringLiteral("Artiste %1 é").arg((i * 7919) % 20000).toUtf8();
        const QByteArray title = QStringLiteral("Titre du morceau numéro %1").arg(i).toUtf8();
        const QByteArray album = QStringLiteral("Album %1").arg(i % 3000).toUtf8();
        const QByteArray duration = QStringLiteral("%1:%2").arg(i % 12, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')).toUtf8();
        sqlite3_bind_text(insert, 1, path.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, artist.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, title.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, album.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, duration.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 6, i);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

void BareListQuery(benchmark::State &state) {
    MakeBigLibrary();
    sqlite3 *db = Connection(QueryConnection);
    for (auto _ : state) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT artist,title,album,duration,path FROM tracks ORDER BY artist", -1, &statement,
                           nullptr);
        int64_t bytes = 0;
        while (sqlite3_step(statement) == SQLITE_ROW)
            for (int column = 0; column < 5; ++column) {
                benchmark::DoNotOptimize(sqlite3_column_text(statement, column));
                bytes += sqlite3_column_bytes(statement, column);
            }
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void LoadLibraryList(benchmark::State &state) {
    MakeBigLibrary();
    tk::ListClear(ids::LibraryList);
    const long before = ResidentKiB();
    for (auto _ : state)
        LoadLibraryView(QStringLiteral("artist"));
    state.counters["rows"] = double(RowPaths().size());
    state.counters["resident_MiB_added"] = double(ResidentKiB() - before) / 1024.0;
    state.counters["resident_MiB_total"] = double(ResidentKiB()) / 1024.0;
    state.SetItemsProcessed(state.iterations() * kRows);
}

void PrefixSearchKeystroke(benchmark::State &state) {
    MakeBigLibrary();
    LoadLibraryView(QStringLiteral("artist"));
    // An artist near the end of the list and one no row has: the whole walk.
    const QString last = tk::ListText(ids::LibraryList, kRows - 1, 0);
    const QString texts[] = {last.left(last.size() - 1), QStringLiteral("zzz")};
    int turn = 0;
    for (auto _ : state)
        PrefixSearch(texts[turn++ % 2]);
    state.counters["selected"] = tk::ListSelectedIndex(ids::LibraryList);
}

}  // namespace

BENCHMARK(BareTagLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(ImportNewFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(ImportNewFilesWalkOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(ReimportUnchangedFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BareListQuery)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(LoadLibraryList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(PrefixSearchKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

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
    tk::OpenWindow(ids::MainWindow, QStringLiteral("Ondelys"), 800, 600, tk::WindowCentered);
    tk::CreateListView(ids::MainWindow, ids::LibraryList, {10, 10, 780, 580},
                       {{QStringLiteral("Artiste"), 200}, {QStringLiteral("Titre"), 200},
                        {QStringLiteral("Album"), 200}, {QStringLiteral("Durée"), 80}},
                       true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CloseLibraryDatabase();
    return 0;
}
