#include "library/library_files.h"

#include "library/database.h"
#include "library/schema.h"
#include "base/os_services.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

namespace {

// A copy of the library as it is now, write-ahead log included.
bool CopyLibraryTo(const QString &target, QString *error) {
    return CheckpointLibrary(error) && base::CopyFile(LibraryDatabasePath(), target, error);
}

// Reads `source` through SQLite into a fresh file at `target` that has the
// library's layout of this version; refuses a file that is not an SQLite database, or one
// from a newer program. `source` is not changed.
bool PrepareReplacement(const QString &source, const QString &target, QString *error) {
    QFile::remove(target);
    sqlite3 *from = nullptr;
    sqlite3 *to = nullptr;
    auto fail = [&](sqlite3 *db) {
        *error = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(SQLITE_NOMEM));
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
        *error = QString::fromUtf8(sqlite3_errstr(SQLITE_BUSY));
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
        error = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(replacement);
        ReopenLibraryDatabase(nullptr);
        return error;
    }
    if (!ReopenLibraryDatabase(&error))
        return error;
    return std::nullopt;
}
