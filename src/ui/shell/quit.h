// The two ways the user ends the player: "Quitter" and the main window's close box. Both ask first.
#pragma once

// Returns when the user declines.
void QuitConfirmation();
// True when the user confirms.
bool CloseConfirmed();
