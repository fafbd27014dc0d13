// Importing one damaged file against importing a good file of the same format: how
// long the import takes to store or skip each kind of damage.
#include "audio_fixtures.h"

#include "library/database.h"
#include "library/statements.h"
#include "library/tag_library.h"
#include "library/track_import.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// The row goes first, so every round reads the file again as a first import does.
void ImportOne(benchmark::State &state, const QString &path) {
    for (auto _ : state) {
        DeleteTrackRows(path);
        ImportFile(path, std::nullopt);
    }
}

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir work;
    qputenv("XDG_DATA_HOME", work.filePath(QStringLiteral("data")).toUtf8());
    QApplication app(argc, argv);
    if (!LoadTagLibrary()) {
        std::fprintf(stderr, "cannot load the tag library\n");
        return 1;
    }
    OpenLibraryDatabase();
    const QString music = work.filePath(QStringLiteral("music"));
    QDir().mkpath(music);
    QMap<QString, QByteArray> good;
    for (const QString format : {"mp3", "ogg", "m4a", "wav"}) {
        const QString path = music + "/good." + format;
        if (!fixtures::MakeTone(path, {"Titre", "Artiste", "Album"}, 60.0)) {
            std::fprintf(stderr, "cannot make the files (ffmpeg)\n");
            return 1;
        }
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        good[format] = in.readAll();
        benchmark::RegisterBenchmark(("Good/" + format).toUtf8().constData(), ImportOne, path)->UseRealTime();
    }
    const QMap<QString, QByteArray> damaged = fixtures::DamagedCopies(good);
    for (auto it = damaged.cbegin(); it != damaged.cend(); ++it) {
        const QString path = music + '/' + it.key();
        fixtures::WriteFile(path, it.value());
        benchmark::RegisterBenchmark(("Damaged/" + it.key()).toUtf8().constData(), ImportOne, path)->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CloseLibraryDatabase();
    return 0;
}
