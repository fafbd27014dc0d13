/*
 * Turns SQLite's result codes into French sentences for the user, and keeps the reason the open
 * library is read-only. DatabaseErrorText first recasts an I/O error met on a full disk as
 * SQLITE_FULL, then French picks the sentence, and SQLite's own text follows in brackets. The
 * read-only reason is shared state: once set, it goes into each later SQLITE_READONLY message.
 */
#include "library/database_errors.h"

#include <cerrno>
#include <sqlite3.h>

namespace {

QString readOnlyReason;  // UI thread only

QString French(int code, const QString &sqliteText) {
    // The low byte is the primary code: SQLITE_IOERR_WRITE, 778, gives 778 & 0xff = 10,
    // SQLITE_IOERR, so extended codes need no cases of their own.
    switch (code & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("Disque plein : la bibliothèque ne peut pas être enregistrée");
    case SQLITE_READONLY:
        return readOnlyReason.isEmpty()
                   ? QStringLiteral("La bibliothèque est en lecture seule : la modification n'est pas enregistrée")
                   : QStringLiteral("La bibliothèque est en lecture seule (%1) : la modification n'est pas enregistrée")
                         .arg(readOnlyReason);
    case SQLITE_IOERR:
        return QStringLiteral("Erreur de lecture ou d'écriture de la bibliothèque sur le disque");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("Le fichier de la bibliothèque est endommagé");
    case SQLITE_CANTOPEN:
        return QStringLiteral("Le fichier de la bibliothèque ne peut pas être ouvert");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("La bibliothèque est occupée par un autre programme");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("Accès refusé à la bibliothèque");
    case SQLITE_NOMEM:
        return QStringLiteral("Mémoire insuffisante");
    case SQLITE_CONSTRAINT:
        // Constraint failures share one primary code; the text names the column, as in "UNIQUE
        // constraint failed: playlists.name".
        if (sqliteText.contains(QLatin1String("playlists.name")))
            return QStringLiteral("Une playlist porte déjà ce nom");
        return QStringLiteral("La bibliothèque refuse cette valeur");
    default:
        // These come under the general SQLITE_ERROR, so only the text tells them apart.
        if (sqliteText.startsWith(QLatin1String("no such table")) ||
            sqliteText.startsWith(QLatin1String("no such column")))
            return QStringLiteral("La bibliothèque n'a pas la forme attendue");
        return QStringLiteral("Erreur de la bibliothèque");
    }
}

}  // namespace

QString DatabaseErrorText(int code, const QString &sqliteText, int systemError) {
    if ((code & 0xff) == SQLITE_IOERR && (systemError == ENOSPC || systemError == EDQUOT))
        code = SQLITE_FULL;
    const QString french = French(code, sqliteText);
    return sqliteText.isEmpty() ? french : french + QStringLiteral(" (") + sqliteText + QLatin1Char(')');
}

void SetLibraryReadOnlyReason(const QString &reason) { readOnlyReason = reason; }

QString LibraryReadOnlyReason() { return readOnlyReason; }
