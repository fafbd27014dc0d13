// The library database's layout, written once: its tables, every column with its unit, the
// version a file has (PRAGMA user_version) and the ordered steps from each older version.
#pragma once

#include <QString>

struct sqlite3;

// The version this program writes; a file of a higher one comes from a newer program.
int LibraryVersion();

enum class SchemaResult {
    Current,   // the file is at LibraryVersion() now (made, migrated or already there)
    Newer,     // made by a newer program: left untouched
    Failed,    // the database refused a step: the file is as it was before that step
};

// The version a file holds; -1 when it cannot be read (not a database). Reads only.
int StoredLibraryVersion(sqlite3 *db, QString *error);
// Brings the file on `db` to LibraryVersion(): an empty file gets the whole layout, an older
// one each later step in turn, each step in one transaction with its version number, so
// that a kill leaves the file at one version or the next, never between. `error` gets the
// database's text (Failed) or NewerLibraryText() (Newer).
SchemaResult PrepareLibrarySchema(sqlite3 *db, QString *error);
// The words for a library made by a newer program.
QString NewerLibraryText();
