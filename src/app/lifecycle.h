// How the player ends: the close request, the confirmed quit, and the fatal end.
#pragma once

// Returns only when this is the first running instance.
void CheckSingleInstance();
[[noreturn]] void ExitRoutine();
// Command 27: asks first; returns when the user declines.
void QuitConfirmation();
[[noreturn]] void FatalEnd();
