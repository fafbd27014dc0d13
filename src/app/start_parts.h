// Start-up of the parts, before any window: the engine, TagLib, the library database and
// the decks' cards.
#pragma once

#include "library/database.h"

#include <QString>
#include <vector>

// How a problem is shown: a plain box, or one marked as an error.
enum class Severity { Plain, Error };

// What start-up could not do, in the order it met it, as the boxes that tell the user.
struct StartProblem {
    QString title;
    QString text;
    Severity severity = Severity::Plain;
};
struct StartReport {
    std::vector<StartProblem> problems;
    // The engine cannot run: the player ends once the problems are told.
    bool fatal = false;
    // Told, and a damaged library's way out offered, by the window (TellLibraryOpening).
    LibraryOpening library;
};

// Writes out and loads the engine and its plug-in, loads TagLib, opens the library
// database and both decks' first cards. Stops at the first fatal problem.
StartReport StartParts();
// Reads the settings and opens each deck's card as they say; UI thread.
void StartDecksFromSettings();
