// How the player ends: the close request, the confirmed quit, and the fatal end. Every
// road closes the library database first, so that its write-ahead log is folded back
// into the file and removed.
#pragma once

// Returns only when this is the first running instance.
void CheckSingleInstance();
[[noreturn]] void ExitRoutine();
// Command 27: asks first; returns when the user declines.
void QuitConfirmation();
// The main window's close box asks the question of command 27; true when the user confirms.
bool CloseConfirmed();
[[noreturn]] void FatalEnd();
