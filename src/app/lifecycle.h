// How the player ends: the close request, the confirmed quit, and the fatal end. Every
// road closes the library database first, so that its write-ahead log is folded back
// into the file and removed.
#pragma once

// The main window's close box, once confirmed.
[[noreturn]] void ExitRoutine();
// "Quitter", once confirmed: the main deck stops and the settings are written first.
[[noreturn]] void QuitPlayer();
[[noreturn]] void FatalEnd();
