// Events the main loop takes from the toolkit, one per turn.
#pragma once

#include <functional>

namespace tk {

enum EventCode {
    EventNone = 0,
    EventControl = 13100,   // id = control number, type = ControlEventType
    EventCommand = 13101,   // id = command number (menu item or shortcut)
    EventTimer = 13110,     // id = timer number
    EventClose = 13116,     // window = the window whose close box was used
    EventChar = 258,        // id = the character code, after the focused control handled it
};

enum ControlEventType {
    ControlClick = 0,        // click, check, selection, slider move, combo choice
    ControlDoubleClick = 2,
    ControlTextChanged = 768,
};

struct Event {
    int code = EventNone;
    int window = -1;
    int id = 0;
    int type = 0;
};

// Runs the toolkit's pending work without waiting and returns at most one event.
Event FetchEvent();

// Spends the turn's pause inside Qt's event processing: input, painting, timers and the
// accessibility bus are served at once (a screen reader asks dozens of questions a key, and a
// sleeping loop answered one per turn). Events of ours that arrive meanwhile are only queued.
void ServeSystemEvents(int milliseconds);
// The same, ending as soon as an event of ours is queued: a turn with nothing to advance
// waits for the user instead of waking a hundred times a second. -1: for as long as the
// limit below allows.
void ServeUntilEvent(int milliseconds);
// The longest an unlimited wait for an event lasts (-1, the default: no limit), and any
// pause of a turn. Tests and benchmarks that turn the loop until something queues no event
// of ours (a stream ends, a file is written) keep their turns coming; tests whose sound
// runs on a clock they step set 0, so a turn waits for nothing.
void LimitWaitForEvents(int milliseconds);

// Lets the windows repaint during a long operation; every input and event that
// arrives meanwhile is dropped. The decks' periodic work runs meanwhile.
void DiscardPendingEvents();

// Serves the system and the periodic work until `done` says so (asked every 10 ms), for
// work that runs on another thread. Input to `window` is dropped meanwhile, so it takes no
// command; events of the other windows stay queued for the turns that follow.
void WaitWhileTurning(int window, const std::function<bool()> &done);

// Queues an event as if the user had raised it (tests, and controls that act on
// behalf of another).
void PostEvent(const Event &event);

}  // namespace tk
