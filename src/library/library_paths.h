// Where the library's files are: the database and its backup, in the data folder.
#pragma once

#include <QString>

QString LibraryDatabasePath();
QString LibraryBackupPath();
