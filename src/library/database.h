// The library database: one SQLite file, two connections held for the whole run.
#pragma once

#include "library/library_paths.h"

#include <QString>

struct sqlite3;

enum LibraryConnection {
    QueryConnection = 0,   // every statement but the track upsert
    UpsertConnection = 1,  // the track upsert only
};

// What came of opening the library.
struct LibraryOpening {
    enum Outcome {
        Opened,
        // It lists and plays; every change is refused, saying `reason` ("disque en lecture seule").
        ReadOnly,
        // Not a library SQLite can read (`reason`), or a folder in its place: it was moved to
        // `keptAs`, a name of its own, and no library is open.
        Damaged,
        // No library is open, for `reason`; statements fail quietly.
        Unusable,
    } outcome = Opened;
    QString reason;  // in French, SQLite's text after it where it helps
    QString keptAs;
};

// Creates the folder and the file when missing, opens both connections and sets up the
// tables. A library that cannot be written but can be read opens read-only; a damaged one
// is moved aside, never overwritten.
LibraryOpening OpenLibraryDatabase();
// First waits for the library list's load, which reads the file through a connection of
// its own (its rows are kept for the view): no connection to the file outlives the database.
void CloseLibraryDatabase();
// Opens both connections again on the library file (after it was replaced),
// with the per-connection settings; false when one of them cannot open.
bool ReopenLibraryDatabase(QString *error);

// nullptr when the connection is not open.
sqlite3 *Connection(LibraryConnection connection);
// The database's text for the last failure on that connection.
QString DatabaseError(LibraryConnection connection);

// Moves everything the write-ahead log holds into the main file, so that a plain
// copy of the file holds the whole library.
bool CheckpointLibrary(QString *error);

struct sqlite3_stmt;
// The connection's prepared form of `sql` (a fixed text, also the cache key), reset
// and unbound; nullptr when it cannot be prepared, with the error kept for DatabaseError.
sqlite3_stmt *PreparedStatement(LibraryConnection connection, const char *sql);
// Keeps the connection's error text after a failed step.
void NoteDatabaseError(LibraryConnection connection);
