/*
 * Carries the player from launch into its main loop. The parts are started and their problems
 * shown, the window and its lists are built, the launch files are imported and the first of them
 * played, then the loop takes over. A fatal start report ends the process before any window
 * exists. The single-instance check sits inside the window building, so a second instance has
 * already run StartParts when it ends.
 */
#include "ui/shell/run_player.h"

#include "app/lifecycle.h"
#include "app/start_parts.h"
#include "library/track_import.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "base/os_services.h"
#include "toolkit/periodic_work.h"
#include "toolkit/windows.h"
#include "ui/shell/commands.h"
#include "ui/shell/display_commands.h"
#include "ui/decks/deck_commands.h"
#include "ui/shell/ids.h"
#include "ui/library/import_commands.h"
#include "ui/library/library_recovery.h"
#include "ui/library/library_view.h"
#include "ui/shell/main_loop.h"
#include "ui/shell/main_window.h"
#include "ui/desktop/mpris_face.h"
#include "ui/library/playlist_commands.h"

#include <QFileInfo>
#include <QThread>

namespace {

// Returns only when this is the first running instance.
void CheckSingleInstance() {
    if (base::AcquireSingleInstance())
        return;
    tk::MessageBox(QStringLiteral("Lecteur"), QStringLiteral("Le lecteur est déjà en cours d'exécution."));
    FatalEnd();
}

}  // namespace

void BuildMainWindow() {
    // The decks advance at every turn of the loop, and while a box holds it.
    tk::SetPeriodicWork(AdvanceEachTurn);
    ApplyDisplayChoices();
    OpenMainWindow();
    // Stands before the decks, menus and lists, so a second instance stops at its message without
    // starting a deck.
    CheckSingleInstance();
    CreateMainWindowControls();
    StartDecksFromSettings();
    CreateOutputSelectors();
    InstallCommands();
    CreateMainMenus();
    LayOutMainWindow();
    QThread::msleep(300);
    RefreshPlaylistSelector();
    // An empty selector has no entry 0 to select.
    if (tk::ListCount(ids::PlaylistSelector) > 0)
        tk::ListSelect(ids::PlaylistSelector, 0);
    StartFollowingFolders();
    LoadLibraryView(QStringLiteral("artist"));
    tk::FocusControl(ids::LibraryList);
}

void OpenStartFiles(const QStringList &arguments) {
    QStringList files;
    for (const QString &argument : arguments) {
        // A relative argument is resolved against the working directory: `a.wav` given in /music
        // becomes /music/a.wav.
        const QString path = QFileInfo(argument).absoluteFilePath();
        if (IsAudioFileName(path) && base::FileSize(path) >= 1)
            files << path;
    }
    if (files.isEmpty()) {
        // Started on nothing it can play: silence would leave the user wondering.
        if (!arguments.isEmpty())
            tk::MessageBox(QStringLiteral("Erreur"), QStringLiteral("Fichier introuvable"));
        return;
    }
    // The import loop sits between this call and ReportStoreFailures, so failures are reported
    // once for the whole batch, after the list is reloaded.
    ForgetStoreFailures();
    for (const QString &path : files)
        ImportFile(path, std::nullopt);
    LoadLibraryView(QStringLiteral("artist"));
    ReportStoreFailures();
    // The early return above guarantees a first element here. The other files are imported but not
    // played.
    if (!PlayFileFromOutside(files.first()))
        tk::MessageBox(QStringLiteral("Erreur"), QStringLiteral("Fichier illisible"));
}

void RunPlayer(const QStringList &startFiles) {
    const StartReport start = StartParts();
    // The boxes come before the fatal test, so the user reads the reason before the process ends.
    for (const StartProblem &problem : start.problems)
        tk::MessageBox(problem.title, problem.text, problem.severity == Severity::Error ? tk::Icon::Error : tk::Icon::None);
    if (start.fatal)
        FatalEnd();
    TellLibraryOpening(start.library);
    BuildMainWindow();
    StartMprisFace();
    tk::ActivateWindow(ids::MainWindow);
    AppendLateMenus();
    OpenStartFiles(startFiles);
    RunMainLoop();
}
