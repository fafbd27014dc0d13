// The keyboard help: every key of the player, one line each, in a read-only text that a
// screen reader reads line by line. Escape closes it.
#pragma once

void OpenKeyboardHelp();
void CloseKeyboardHelp();
