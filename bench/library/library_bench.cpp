// Import figures: importing tagged files against a bare tag-reading loop, re-importing
// unchanged files.
#include "library/database.h"
#include "library/import_commands.h"
#include "library/tag_library.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "toolkit/windows.h"
#include "ui/ids.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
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

}  // namespace

BENCHMARK(BareTagLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(ImportNewFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(ImportNewFilesWalkOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(ReimportUnchangedFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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
