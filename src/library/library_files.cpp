#include "library/library_files.h"

#include "library/database.h"
#include "library/database_errors.h"
#include "base/file_rewrite.h"
#include "library/schema.h"
#include "base/os_services.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

namespace {

// A copy of the library as it is now, write-ahead log included, flushed to the disk
// before it replaces the file at `target`.
bool CopyLibraryTo(const QString &target, QString *error) {
    if (!CheckpointLibrary(error))
        return false;
    if (std::optional<QString> reason = base::ReplaceFileWithCopy(LibraryDatabasePath(), target)) {
        *error = base::SaveFailureText(*reason);
        return false;
    }
    return true;
}

// Reads `source` through SQLite into a fresh file at `target` that has the
// library's layout of this version; refuses a file that is not an SQLite database, or one
// from a newer program. `source` is not changed.
bool PrepareReplacement(const QString &source, const QString &target, QString *error) {
    QFile::remove(target);
    sqlite3 *from = nullptr;
    sqlite3 *to = nullptr;
    auto fail = [&](sqlite3 *db) {
        const int code = db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM;
        *error = DatabaseErrorText(code, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code)),
                                   db ? sqlite3_system_errno(db) : 0);
        sqlite3_close(from);
        sqlite3_close(to);
        QFile::remove(target);
        return false;
    };
    if (sqlite3_open_v2(QFile::encodeName(source).constData(), &from, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return fail(from);
    // Reading the schema is what tells an SQLite file from anything else.
    if (sqlite3_exec(from, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(from);
    if (sqlite3_open_v2(QFile::encodeName(target).constData(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK)
        return fail(to);
    sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup)
        return fail(to);
    sqlite3_backup_step(backup, -1);
    if (sqlite3_backup_finish(backup) != SQLITE_OK)
        return fail(to);
    // The copy, never the chosen file, is brought to this version (or found newer).
    if (PrepareLibrarySchema(to, error) != SchemaResult::Current) {
        sqlite3_close(from);
        sqlite3_close(to);
        QFile::remove(target);
        return false;
    }
    if (sqlite3_exec(to, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(to);
    sqlite3_close(from);
    if (sqlite3_close(to) != SQLITE_OK) {
        *error = DatabaseErrorText(SQLITE_BUSY, QString::fromUtf8(sqlite3_errstr(SQLITE_BUSY)));
        QFile::remove(target);
        return false;
    }
    return true;
}

}  // namespace

std::optional<QString> BackupLibraryTo(const QString &target) {
    QString error;
    if (!CopyLibraryTo(target, &error))
        return error;
    return std::nullopt;
}

bool LibraryBackupExists() { return QFileInfo(LibraryBackupPath()).isFile(); }

LibraryOpening LoadLibraryBackup() {
    CloseLibraryDatabase();
    if (std::optional<QString> reason = base::ReplaceFileWithCopy(LibraryBackupPath(), LibraryDatabasePath()))
        return {LibraryOpening::Unusable, base::SaveFailureText(*reason), {}};
    // A log left beside would be replayed into the backup's pages.
    QFile::remove(LibraryDatabasePath() + QStringLiteral("-wal"));
    QFile::remove(LibraryDatabasePath() + QStringLiteral("-shm"));
    return OpenLibraryDatabase();
}

std::optional<QString> ReplaceLibraryWith(const QString &chosen) {
    const QString library = LibraryDatabasePath();
    const QString replacement = library + QStringLiteral(".new");
    QString error;
    if (!PrepareReplacement(chosen, replacement, &error))
        return error;
    if (!CopyLibraryTo(LibraryBackupPath(), &error)) {
        QFile::remove(replacement);
        return error;
    }
    // The log was emptied by the copy above; a log left beside the new file would be
    // replayed into it.
    CloseLibraryDatabase();
    QFile::remove(library + QStringLiteral("-wal"));
    QFile::remove(library + QStringLiteral("-shm"));
    if (std::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(library).constData()) != 0) {
        error = base::SaveFailureText(base::WriteFailureReason(errno));
        QFile::remove(replacement);
        ReopenLibraryDatabase(nullptr);
        return error;
    }
    if (!ReopenLibraryDatabase(&error))
        return error;
    return std::nullopt;
}
