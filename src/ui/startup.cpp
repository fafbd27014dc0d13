/*
 * Brings up the player in a fixed order: parts, window, desktop face, late menus, launch files,
 * main loop. Each step relies on the ones before it, as the launch files reload a list and play on
 * a deck that BuildMainWindow has set up. Two conditions end the process on the way: a fatal start
 * report, and another instance already running.
 */
#include "startup.h"

#include "app/lifecycle.h"
#include "app/startup.h"
#include "library/track_import.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "toolkit/os_services.h"
#include "toolkit/periodic_work.h"
#include "toolkit/windows.h"
#include "ui/commands.h"
#include "ui/deck_commands.h"
#include "ui/ids.h"
#include "ui/import_commands.h"
#include "ui/library_view.h"
#include "ui/main_loop.h"
#include "ui/main_window.h"
#include "ui/mpris_face.h"
#include "ui/playlist_commands.h"

#include <QFileInfo>
#include <QThread>

namespace {

// Returns only when this is the first running instance.
void CheckSingleInstance() {
    // The check also acquires the instance, so it is more than a query: success makes this process
    // the running one.
    if (tk::AcquireSingleInstance())
        return;
    tk::MessageBox(QStringLiteral("Lecteur"), QStringLiteral("Le lecteur est déjà en cours d'exécution."));
    FatalEnd();
}

}  // namespace

void BuildMainWindow() {
    // The decks advance at every turn of the loop, and while a box holds it.
    tk::SetPeriodicWork(AdvanceEachTurn);
    OpenMainWindow();
    CheckSingleInstance();
    CreateMainWindowControls();
    StartDecksFromSettings();
    CreateOutputSelectors();
    InstallCommands();
    CreateMainMenus();
    QThread::msleep(300);
    RefreshPlaylistSelector();
    // Entry 0 is selected only if the refresh just above filled the selector.
    if (tk::ListCount(ids::PlaylistSelector) > 0)
        tk::ListSelect(ids::PlaylistSelector, 0);
    LoadLibraryView(QStringLiteral("artist"));
    tk::FocusControl(ids::LibraryList);
}

void OpenStartFiles(const QStringList &arguments) {
    QStringList files;
    for (const QString &argument : arguments) {
        const QString path = QFileInfo(argument).absoluteFilePath();
        // A name that is not audio and a file of 0 bytes are both dropped here, so a mix of good
        // and bad arguments goes on with the good ones and shows no "introuvable" box.
        if (IsAudioFileName(path) && tk::FileSize(path) >= 1)
            files << path;
    }
    if (files.isEmpty()) {
        // Started on nothing it can play: silence would leave the user wondering.
        if (!arguments.isEmpty())
            tk::MessageBox(QStringLiteral("Erreur"), QStringLiteral("Fichier introuvable"));
        return;
    }
    ForgetStoreFailures();
    for (const QString &path : files)
        ImportFile(path, std::nullopt);
    // Reloaded after the whole loop, so ten files cost one reload and not ten.
    LoadLibraryView(QStringLiteral("artist"));
    ReportStoreFailures();
    if (!PlayFileFromOutside(files.first()))
        tk::MessageBox(QStringLiteral("Erreur"), QStringLiteral("Fichier illisible"));
}

void RunPlayer(const QStringList &startFiles) {
    const StartReport start = StartParts();
    // Problems that are not fatal are shown too, and start-up then goes on.
    for (const StartProblem &problem : start.problems)
        tk::MessageBox(problem.title, problem.text, problem.icon);
    if (start.fatal)
        FatalEnd();
    BuildMainWindow();
    StartMprisFace();
    tk::ActivateWindow(ids::MainWindow);
    AppendLateMenus();
    OpenStartFiles(startFiles);
    RunMainLoop();
}
