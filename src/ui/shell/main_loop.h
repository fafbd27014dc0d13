#pragma once

#include "toolkit/events.h"

// The automix check, the time display and the library list's arriving rows; start-up makes
// it the toolkit's periodic work, so it also runs while a box holds the loop.
void AdvanceEachTurn();

// One turn: fetch, advance the decks, serve the system for 10 ms (a turn without an event:
// until the next one, at most 100 ms while the decks play and 250 ms when idle),
// dispatch, jump, save the settings.
// Returns the event it handled; a close request only when it ends the program.
tk::Event RunOneTurn();
// Writes the settings as each turn does; a write that fails is announced once, until one
// succeeds again or the reason changes, so a full disk is not said every 10 ms.
void SaveSettings();
[[noreturn]] void RunMainLoop();
