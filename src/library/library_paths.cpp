/*
 * Builds both library paths by appending fixed names to the data folder's path.
 */
#include "library/library_paths.h"

#include "base/os_services.h"

QString LibraryDatabasePath() { return base::DataFolder() + QStringLiteral("/bibliotheque.db"); }

QString LibraryBackupPath() { return base::DataFolder() + QStringLiteral("/bibliotheque.backup"); }
