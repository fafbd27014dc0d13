// The library database's errors as the user is told them: in French, SQLite's own text after.
#pragma once

#include <QString>

// "Disque plein : la bibliothèque ne peut pas être enregistrée (database or disk is full)"
// for SQLite's `code` (extended or primary) and its text; `systemError`, the errno SQLite
// met, tells a full disk among its I/O errors.
QString DatabaseErrorText(int code, const QString &sqliteText, int systemError = 0);
// Why the open library cannot be changed, said with every refused change; empty while it
// can be (a library open for reading only always has one). UI thread only.
void SetLibraryReadOnlyReason(const QString &reason);
QString LibraryReadOnlyReason();
