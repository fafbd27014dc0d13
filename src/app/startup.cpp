/*
 * Runs the player from engine loading to the main loop, telling each problem in a box as it is
 * met. RunPlayer loads the parts and opens devices 1 and 2, then BuildMainWindow creates the
 * window, reads the settings and opens the devices they give. Both work on the shared player()
 * state and audio() table, so the engine must be loaded before the window is built.
 */
#include "startup.h"

#include "app/engine_images.h"
#include "app/lifecycle.h"
#include "app/main_loop.h"
#include "app/settings.h"
#include "audio/audio_api.h"
#include "audio/effects.h"
#include "audio/player_state.h"
#include "library/database.h"
#include "library/library_view.h"
#include "library/tag_library.h"
#include "playlists/playlist_store.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "toolkit/periodic_work.h"
#include "toolkit/windows.h"
#include "ui/ids.h"
#include "ui/main_window.h"

#include <QThread>

namespace {

// The callers go straight on to use the engine after this call, so they count on FatalEnd not
// coming back.
void Fail(const QString &text) {
    tk::MessageBox(QStringLiteral("Erreur"), text);
    FatalEnd();
}

// The result is dropped: a deck's card that cannot be opened does not stop the start.
void InitDevice(int device) { audio().Init(device, 44100, 0, nullptr, nullptr); }

}  // namespace

void BuildMainWindow() {
    // The decks advance at every turn of the loop, and while a box holds it.
    tk::SetPeriodicWork(AdvanceEachTurn);
    OpenMainWindow();
    CheckSingleInstance();
    PlayerState &p = player();
    p.main.channel = p.cue.channel = 0;
    // The default output, in place of the 1 and 2 set by RunPlayer; ReadSettings comes after, so
    // that its values win.
    p.main.device = p.cue.device = -1;
    CreateMainWindowControls();
    ReadSettings();
    // Init is null as long as no engine is loaded.
    if (audio().Init) {
        audio().SetDevice(p.main.device);
        InitDevice(p.main.device);
        audio().SetDevice(p.cue.device);
        InitDevice(p.cue.device);
    }
    CreateOutputSelectors();
    CreateMainMenus();
    QThread::msleep(300);
    RefreshPlaylistSelector();
    // With no playlist there is no row 0 to select.
    if (tk::ListCount(ids::PlaylistSelector) > 0)
        tk::ListSelect(ids::PlaylistSelector, 0);
    LoadLibraryView(QStringLiteral("artist"));
    tk::FocusControl(ids::LibraryList);
}

void RunPlayer() {
    InitEffects();

    EngineFiles files = WriteEngineImages();
    if (files.engine.isEmpty() || !LoadAudioApi(files.engine))
        Fail(QStringLiteral("Tessaly-64.dll introuvable"));
    // Opens the default output first; failure here ends the player, unlike that of a deck's own
    // card below.
    if (!audio().Init(-1, 44100, 0, nullptr, nullptr))
        Fail(QStringLiteral("Initialisation Audio impossible"));
    std::u16string plugin = files.plugin.toStdU16String();
    // A missing plug-in is told, with the engine's error number, and the start goes on.
    if (!audio().PluginLoad(plugin.c_str(), AUDIO_UNICODE))
        tk::MessageBox(QStringLiteral("Erreur plugin : "), QString::number(AudioErrorCode()));
    audio().SetConfig(AUDIO_CONFIG_NET_PLAYLIST, 1);
    audio().SetConfig(AUDIO_CONFIG_FLOATDSP, 1);

    if (!LoadTagLibrary())
        tk::MessageBox(QStringLiteral("Erreur"), QStringLiteral("Impossible de charger libtag_c-2.dll"));
    OpenLibraryDatabase();

    PlayerState &p = player();
    p.main.channel = p.cue.channel = 0;
    p.main.device = 1;
    p.cue.device = 2;
    InitDevice(1);
    audio().SetDevice(2);
    InitDevice(2);
    // Makes the main deck's device current again after the cue deck's was opened.
    audio().SetDevice(1);

    QThread::msleep(100);
    BuildMainWindow();

    tk::ActivateWindow(ids::MainWindow);
    AppendLateMenus();
    RunMainLoop();
}
