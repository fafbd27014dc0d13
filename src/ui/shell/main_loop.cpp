#include "ui/shell/main_loop.h"

#include "analysis/track_measures.h"
#include "app/lifecycle.h"
#include "app/settings.h"
#include "audio/automix.h"
#include "audio/deck.h"
#include "audio/player_state.h"
#include "radio/radio_player.h"
#include "toolkit/announce.h"
#include "toolkit/periodic_work.h"
#include "ui/shell/commands.h"
#include "ui/decks/deck_view.h"
#include "ui/shell/dispatch.h"
#include "ui/decks/end_warning.h"
#include "ui/shell/ids.h"
#include "ui/shell/keyboard_navigation.h"
#include "ui/shell/main_window.h"
#include "ui/library/import_commands.h"
#include "ui/library/library_view.h"
#include "ui/desktop/mpris_face.h"
#include "ui/shell/quit.h"
#include "ui/radio/radio_window.h"

void AdvanceEachTurn() {
    ShowDecodedLengths(analysis::AdvanceTrackMeasures());
    CheckAutomix();
    UpdateDeckViews();
    WatchEndOfTrack();
    AdvanceLibraryLoad();
    FollowFolderChanges();
    UpdateMprisFace();
}

namespace {

// How long a turn without an event may wait for one; 0: it keeps the 10 ms pace.
// - the radio connecting or the library's rows arriving: 0, they move on every turn;
// - the decks playing: 100 ms. The automix prepares its next entry half a second ahead of
//   its fade, anchored to its mark; the time display's text changes once a second; a
//   track's final 0.1 s still meets a turn;
// - nothing at all: until an event of ours comes (a call from the desktop queues one, the
//   device check's timer brings one every 3 s), so an idle player does not wake.
int TurnWaitMs() {
    if (RadioNeedsTurns() || LibraryLoading())
        return 0;
    const PlayerState &p = player();
    if (ChannelActive(p.main.channel) || ChannelActive(p.cue.channel))
        return 100;
    return -1;
}

}  // namespace

void SaveSettings() {
    static std::optional<QString> told;  // UI thread only
    std::optional<QString> failure = WriteSettings();
    if (failure && failure != told)
        tk::Announce(*failure);
    told = std::move(failure);
}

tk::Event RunOneTurn() {
    tk::Event event = tk::FetchEvent();
    tk::RunPeriodicWork();
    // Before the pause: a call from the desktop arrives during the last one, and waits no longer.
    RunMprisCalls();
    // The event is served before the turn's pause, so a key's command reaches the engine at
    // once; a turn with an event still pauses 10 ms after it, so a burst is worked off quickly
    // and the loop costs what it did.
    const bool had_event = event.code != tk::EventNone;
    switch (event.code) {
    case tk::EventTimer:
        DispatchTimer(event.window, event.id);
        break;
    case tk::EventCommand:
        DispatchCommand(Command(event.id));
        break;
    case tk::EventControl:
        DispatchControl(event.id, event.type);
        break;
    case tk::EventClose:
        // Served here: what is left of the event is a request to end the program.
        if (DispatchClose(event.window))
            event = {};
        break;
    default:
        break;
    }
    if (event.code == tk::EventChar && event.id >= 32)
        FirstLetterJump(char16_t(event.id));
    const int wait = had_event ? 0 : TurnWaitMs();
    if (wait != 0)
        tk::ServeUntilEvent(wait);
    else
        tk::ServeSystemEvents(10);
    AdvanceRadio();
    ShowRadio();
    NoteMainWindowShape();
    SaveSettings();
    return event;
}

void RunMainLoop() {
    for (;;) {
        const tk::Event event = RunOneTurn();
        if (event.code != tk::EventClose)
            continue;
        if (event.window == ids::MainWindow && !CloseConfirmed())
            continue;
        NoteMainWindowShape();
        SaveSettings();
        ExitRoutine();
    }
}
