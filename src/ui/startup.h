#pragma once

// From launch to the first turn of the main loop; never returns.
[[noreturn]] void RunPlayer();
// The main window and its lists, as start-up builds them (also used by tests).
void BuildMainWindow();
