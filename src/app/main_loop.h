#pragma once

#include "toolkit/events.h"

// The automix check and the time display; start-up makes it the toolkit's periodic work, so it
// also runs while a box holds the loop.
void AdvanceDecks();

// One turn: fetch, advance the decks, serve the system for 10 ms, dispatch, jump, save the settings.
// Returns the event it handled.
tk::Event RunOneTurn();
[[noreturn]] void RunMainLoop();
