#include "library/library_paths.h"

#include "toolkit/os_services.h"

QString LibraryDatabasePath() { return tk::DataFolder() + QStringLiteral("/bibliotheque.db"); }

QString LibraryBackupPath() { return tk::DataFolder() + QStringLiteral("/bibliotheque.backup"); }
