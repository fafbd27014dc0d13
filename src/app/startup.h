// Start-up of the parts, before any window: the engine, TagLib, the library database and
// the decks' cards.
#pragma once

#include "toolkit/dialogs.h"

#include <QString>
#include <vector>

// What start-up could not do, in the order it met it, as the boxes that tell the user.
struct StartProblem {
    QString title;
    QString text;
    tk::Icon icon = tk::Icon::None;
};
struct StartReport {
    std::vector<StartProblem> problems;
    // The engine cannot run: the player ends once the problems are told.
    bool fatal = false;
};

// Opens the library database; a connection that cannot open is told as "Erreur DB 0" or "Erreur DB 1".
std::vector<StartProblem> OpenLibraryDatabaseTelling();
// Writes out and loads the engine and its plug-in, loads TagLib, opens the library
// database and both decks' first cards. Stops at the first fatal problem.
StartReport StartParts();
// Reads the settings and opens each deck's card as they say; UI thread.
void StartDecksFromSettings();
