// Writes one of the player's files over and over through the player's own code,
// alternating between two contents, until a test kills it:
//   write_worker MODE WORKDIR
// with $XDG_DATA_HOME pointing into WORKDIR. Before the loop it leaves each
// content the file may hold in WORKDIR/ref-a and WORKDIR/ref-b (where a copy
// can say it), then prints "ready". The playlist-rows mode prints the number of
// each membership row once its insert has returned; the migration mode opens a library of
// the first layout once (migrating it), prints "migrated" and waits.
#include "app/settings.h"
#include "audio/player_state.h"
#include "library/database.h"
#include "library/statements.h"
#include "playlists/playlist_store.h"
#include "radio/radio_settings.h"
#include "radio/radio_state.h"
#include "toolkit/dialogs.h"
#include "ui/library/library_file_commands.h"
#include "ui/library/m3u_files.h"
#include "ui/library/playlist_commands.h"

#include <QApplication>
#include <QFile>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

// Answers every file box with the next name of its list, in turn, and every
// other box with OK (each write ends with a message).
class TurnTakingDialogs : public tk::Dialogs {
public:
    QStringList files;
    int next = 0;

    void message(const QString &, const QString &, tk::Icon) override {}
    tk::Answer askYesNo(const QString &, const QString &) override { return tk::Answer::Yes; }
    tk::Answer confirmDeletion(const QString &, const QString &) override { return tk::Answer::Yes; }
    tk::Answer askYesNoCancel(const QString &, const QString &, tk::Icon) override { return tk::Answer::Yes; }
    tk::Answer confirmYesNoCancel(const QString &, const QString &, tk::Icon) override { return tk::Answer::Yes; }
    QString input(const QString &, const QString &, const QString &) override { return {}; }
    QString openFile(const QString &, const QString &, const QString &) override { return take(); }
    QStringList openFiles(const QString &, const QString &, const QString &) override { return {take()}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return take(); }
    QString chooseFolder(const QString &) override { return take(); }
    int chooseFromList(const QString &, const QStringList &) override { return -1; }

private:
    QString take() { return files.isEmpty() ? QString() : files[next++ % files.size()]; }
};

void Ready() {
    std::printf("ready\n");
    std::fflush(stdout);
}

void CopyTo(const QString &from, const QString &to) {
    QFile::remove(to);
    QFile::copy(from, to);
}

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const char *mode = argv[1];
    const QString work = QString::fromLocal8Bit(argv[2]);
    auto owned = std::make_unique<TurnTakingDialogs>();
    TurnTakingDialogs &dialogs = *owned;
    tk::InstallDialogs(std::move(owned));

    if (std::strcmp(mode, "settings") == 0) {
        for (const char *ref : {"ref-a", "ref-b"}) {
            player().main.volume = ref[4] == 'a' ? 0.25f : 0.75f;
            WriteSettings();
            CopyTo(SettingsFilePath(), work + '/' + ref);
        }
        Ready();
        for (int i = 0;; ++i) {
            player().main.volume = i % 2 ? 0.25f : 0.75f;
            WriteSettings();
        }
    }
    if (std::strcmp(mode, "radio-settings") == 0) {
        // A long version text makes each write take long enough to be cut.
        const QString versions[2] = {QStringLiteral("v1"), QString(20000, QLatin1Char('2'))};
        for (int i = 0; i < 2; ++i) {
            radio().directoryVersion = versions[i];
            WriteRadioVersion();
            CopyTo(RadioSettingsFilePath(), work + (i ? "/ref-b" : "/ref-a"));
        }
        Ready();
        for (int i = 0;; ++i) {
            radio().directoryVersion = versions[i % 2];
            WriteRadioVersion();
        }
    }

    if (std::strcmp(mode, "migration") == 0) {
        // A library of the first layout was laid down by the test: start-up migrates it,
        // then the worker waits to be killed.
        Ready();
        OpenLibraryDatabase();
        std::printf("migrated\n");
        std::fflush(stdout);
        for (;;)
            pause();
    }

    OpenLibraryDatabase();
    if (std::strcmp(mode, "playlist-rows") == 0) {
        CreatePlaylist(QStringLiteral("Tuée"));
        const int id = FindPlaylistId(QStringLiteral("Tuée"));
        Ready();
        for (int i = 0;; ++i) {
            AddTrackToPlaylist(QStringLiteral("/music/track %1.mp3").arg(i), id);
            std::printf("%d\n", i);
            std::fflush(stdout);
        }
    }
    if (std::strcmp(mode, "m3u-export") == 0) {
        // The library (playlists "A" and "B") was laid down by the test.
        const QString target = work + QStringLiteral("/export.m3u");
        ExportM3u(QStringLiteral("A"), work + QStringLiteral("/ref-a"));
        ExportM3u(QStringLiteral("B"), work + QStringLiteral("/ref-b"));
        Ready();
        for (int i = 0;; ++i)
            ExportM3u(i % 2 ? QStringLiteral("B") : QStringLiteral("A"), target);
    }
    if (std::strcmp(mode, "backup") == 0) {
        // The library was laid down by the test; one more row or one fewer
        // makes the two contents.
        dialogs.files = {work + QStringLiteral("/backup.db")};
        Ready();
        for (int i = 0;; ++i) {
            BackupLibrary();
            if (i % 2)
                UpsertTrack(TrackEntry{QStringLiteral("/music/extra.mp3")}, 0);
            else
                DeleteTrackRows(QStringLiteral("/music/extra.mp3"));
        }
    }
    if (std::strcmp(mode, "replacement") == 0) {
        // Two library files laid down by the test, loaded in turn.
        dialogs.files = {work + QStringLiteral("/ref-a"), work + QStringLiteral("/ref-b")};
        Ready();
        for (;;)
            OpenLibraryFile();
    }
    return 2;
}
