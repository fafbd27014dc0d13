// The library file as a whole: save a copy, replace it by another.
#pragma once

#include "library/database.h"

#include <QString>
#include <optional>

// Copies the library as it is now, write-ahead log included, to `target`; the reason when it cannot.
std::optional<QString> BackupLibraryTo(const QString &target);
// The backup, made before the library was last replaced, is there to load.
bool LibraryBackupExists();
// After a damaged library was kept aside: a copy of the backup becomes the library, opened
// as start-up opens it (a damaged backup is kept aside in turn).
LibraryOpening LoadLibraryBackup();
// Makes `chosen` (an SQLite file, read and not changed) the library, after keeping a copy of
// the current one at LibraryBackupPath(); the reason when it did not happen.
std::optional<QString> ReplaceLibraryWith(const QString &chosen);
