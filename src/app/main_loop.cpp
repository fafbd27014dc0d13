#include "main_loop.h"

#include "app/dispatch.h"
#include "app/lifecycle.h"
#include "app/settings.h"
#include "audio/automix.h"
#include "audio/main_player.h"
#include "library/library_view.h"
#include "radio/radio_player.h"
#include "toolkit/periodic_work.h"
#include "ui/keyboard_navigation.h"

void AdvanceEachTurn() {
    CheckAutomix();
    UpdateTimeDisplay();
    AdvanceLibraryLoad();
}

tk::Event RunOneTurn() {
    tk::Event event = tk::FetchEvent();
    tk::RunPeriodicWork();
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
