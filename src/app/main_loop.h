#pragma once

#include "toolkit/events.h"

// One turn: fetch, advance the decks, sleep 10 ms, dispatch, jump, save the settings.
// Returns the event it handled.
tk::Event RunOneTurn();
[[noreturn]] void RunMainLoop();
