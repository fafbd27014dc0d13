#include "main_loop.h"

#include "app/dispatch.h"
#include "app/lifecycle.h"
#include "app/settings.h"
#include "audio/automix.h"
#include "audio/deck.h"
#include "audio/main_player.h"
#include "audio/player_state.h"
#include "library/library_view.h"
#include "radio/radio_player.h"
#include "toolkit/periodic_work.h"
#include "ui/keyboard_navigation.h"

void AdvanceEachTurn() {
    CheckAutomix();
    UpdateTimeDisplay();
    AdvanceLibraryLoad();
}

namespace {

// Nothing plays, connects or loads: no turn has work until an event comes.
bool NothingToAdvance() {
    const PlayerState &p = player();
    return !ChannelActive(p.mainChannel) && !ChannelActive(p.cueChannel) && !RadioNeedsTurns() &&
           !LibraryLoading();
}

}  // namespace

tk::Event RunOneTurn() {
    tk::Event event = tk::FetchEvent();
    tk::RunPeriodicWork();
    // An idle turn waits for the next event (the main window's 100 ms timer brings one
    // anyway); a turn with an event or with decks to advance keeps its 10 ms pace.
    if (event.code == tk::EventNone && NothingToAdvance())
        tk::ServeUntilEvent(250);
    else
        tk::ServeSystemEvents(10);
    switch (event.code) {
    case tk::EventTimer:
        DispatchTimer(event.window, event.id);
        break;
    case tk::EventCommand:
        DispatchCommand(event.id);
        break;
    case tk::EventControl:
        DispatchControl(event.id, event.type);
        break;
    default:
        break;
    }
    if (event.code == tk::EventChar && event.id >= 32)
        FirstLetterJump(char16_t(event.id));
    AdvanceRadio();
    WriteSettings();
    return event;
}

void RunMainLoop() {
    for (;;) {
        if (RunOneTurn().code == tk::EventClose) {
            WriteSettings();
            ExitRoutine();
        }
    }
}
