#include "library/database.h"

#include "library/database_errors.h"
#include "library/row_loading.h"
#include "base/file_rewrite.h"
#include "library/schema.h"
#include "base/os_services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>
#include <unordered_map>

namespace {

struct ConnectionState {
    sqlite3 *db = nullptr;
    QString error;
    std::unordered_map<const char *, sqlite3_stmt *> statements;
};

// The two connections and their statement caches: UI thread only.
ConnectionState gConnections[2];

// What OpenOne returns for a file of a newer program's: no SQLite code.
constexpr int kNewerLibrary = -1;

const char *const kSettings[] = {
    "PRAGMA journal_mode=WAL",
    "PRAGMA synchronous=NORMAL",
    "PRAGMA temp_store=MEMORY",
};

void RunIgnoringResult(sqlite3 *db, const char *sql) {
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

QString ErrorOf(sqlite3 *db, int code) {
    return DatabaseErrorText(code, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code)),
                             db ? sqlite3_system_errno(db) : 0);
}

// SQLITE_OK, or the code of what failed with the French text kept. A connection that
// opened stays open even then, so that later statements fail quietly.
int OpenOne(LibraryConnection which, bool createTables) {
    ConnectionState &c = gConnections[which];
    const QByteArray path = QFile::encodeName(LibraryDatabasePath());
    if (const int code = sqlite3_open_v2(path.constData(), &c.db, SQLITE_OPEN_READWRITE, nullptr); code != SQLITE_OK) {
        c.error = ErrorOf(c.db, code);
        sqlite3_close(c.db);
        c.db = nullptr;
        return code;
    }
    c.error.clear();
    // A newer program's file is left as it is: not even its journal mode is set.
    if (createTables && StoredLibraryVersion(c.db, nullptr) > LibraryVersion()) {
        c.error = NewerLibraryText();
        sqlite3_close(c.db);
        c.db = nullptr;
        return kNewerLibrary;
    }
    // The other connection may hold the file for a moment (a checkpoint, an outside reader).
    sqlite3_busy_timeout(c.db, 2000);
    for (const char *sql : kSettings)
        RunIgnoringResult(c.db, sql);
    if (createTables) {
        // A file that is not a database opens without complaint; reading it is what tells.
        if (sqlite3_exec(c.db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
            const int code = sqlite3_extended_errcode(c.db);
            c.error = ErrorOf(c.db, code);
            return code;
        }
        // SQLite opens a file it may not write for reading only, and says so only here.
        if (sqlite3_db_readonly(c.db, "main") == 1) {
            c.error = DatabaseErrorText(SQLITE_READONLY, {});
            return SQLITE_READONLY;
        }
        QString failure;
        if (PrepareLibrarySchema(c.db, &failure) != SchemaResult::Current) {
            // The step was rolled back, which leaves the connection's own code cleared.
            const int code = sqlite3_extended_errcode(c.db) != SQLITE_OK ? sqlite3_extended_errcode(c.db) : SQLITE_ERROR;
            c.error = DatabaseErrorText(code, failure, sqlite3_system_errno(c.db));
            return code;
        }
    }
    return SQLITE_OK;
}

// For reading only, as a read-only folder or disk allows: through the shared-memory index
// when one can be had, else as a file nothing else changes.
bool OpenReading(LibraryConnection which) {
    ConnectionState &c = gConnections[which];
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(LibraryDatabasePath(), "/");
    for (const char *options : {"?mode=ro", "?mode=ro&immutable=1"}) {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2((uri + options).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
                SQLITE_OK &&
            sqlite3_exec(db, "SELECT count(*) FROM tracks", nullptr, nullptr, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 2000);
            c.db = db;
            c.error.clear();
            return true;
        }
        sqlite3_close(db);
    }
    return false;
}

// What the library's folder, or the file itself, refuse, in words; empty when nothing.
QString WhatRefusesWriting() {
    const QString path = LibraryDatabasePath();
    const QString folder = QFileInfo(path).absolutePath();
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
        return base::WriteFailureReason(errno);
    if (QFileInfo::exists(path) && ::access(QFile::encodeName(path).constData(), W_OK) != 0)
        return base::WriteFailureReason(errno);
    return {};
}

// Why the library cannot be written, in words: what its folder or file refuse, else what
// the first write met.
QString WhyNotWritable(int code, int systemError, const QString &failure) {
    if (const QString refused = WhatRefusesWriting(); !refused.isEmpty())
        return refused;
    switch (code & 0xff) {
    case SQLITE_FULL:
        return base::WriteFailureReason(ENOSPC);
    case SQLITE_IOERR:
        return base::WriteFailureReason(systemError ? systemError : EIO);
    default:
        return failure;
    }
}

// Moves the damaged library (and its log) to a name of its own beside it, never over a
// file that exists; the new path, or nothing with errno set.
std::optional<QString> KeepAside(const QString &path) {
    const QFileInfo info(path);
    for (int n = 1; n < 1000; ++n) {
        const QString target = info.absolutePath() + QStringLiteral("/bibliotheque-endommagee") +
                               (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + QStringLiteral(".db");
        if (::renameat2(AT_FDCWD, QFile::encodeName(path).constData(), AT_FDCWD,
                        QFile::encodeName(target).constData(), RENAME_NOREPLACE) == 0) {
            for (const char *suffix : {"-wal", "-shm"})
                ::renameat2(AT_FDCWD, QFile::encodeName(path + QLatin1String(suffix)).constData(), AT_FDCWD,
                            QFile::encodeName(target + QLatin1String(suffix)).constData(), RENAME_NOREPLACE);
            return target;
        }
        if (errno != EEXIST)
            return std::nullopt;
    }
    errno = EEXIST;
    return std::nullopt;
}

LibraryOpening Damaged(const QString &reason) {
    if (std::optional<QString> kept = KeepAside(LibraryDatabasePath()))
        return {LibraryOpening::Damaged, reason, *kept};
    return {LibraryOpening::Unusable,
            reason + QStringLiteral(" ; impossible de le mettre de côté : ") + base::WriteFailureReason(errno), {}};
}

void CloseOne(LibraryConnection which) {
    ConnectionState &c = gConnections[which];
    for (auto &[sql, statement] : c.statements)
        sqlite3_finalize(statement);
    c.statements.clear();
    sqlite3_close(c.db);
    c.db = nullptr;
}

}  // namespace

LibraryOpening OpenLibraryDatabase() {
    QDir().mkpath(base::DataFolder());
    CloseLibraryDatabase();
    SetLibraryReadOnlyReason({});
    const QString path = LibraryDatabasePath();
    if (QFileInfo(path).isDir())
        return Damaged(QStringLiteral("Un dossier porte le nom de la bibliothèque"));
    QFile file(path);
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.close();
    int code = SQLITE_OK;
    for (LibraryConnection which : {QueryConnection, UpsertConnection})
        if (code == SQLITE_OK)
            code = OpenOne(which, true);
    if (code == SQLITE_OK)
        return {};
    if (code == kNewerLibrary) {
        CloseLibraryDatabase();
        for (ConnectionState &c : gConnections)
            c.error = NewerLibraryText();
        return {LibraryOpening::Unusable, NewerLibraryText(), {}};
    }
    const ConnectionState &failing =
        gConnections[gConnections[QueryConnection].error.isEmpty() ? UpsertConnection : QueryConnection];
    const QString failure = failing.error;
    const int systemError = failing.db ? sqlite3_system_errno(failing.db) : 0;
    CloseLibraryDatabase();
    if ((code & 0xff) == SQLITE_NOTADB || (code & 0xff) == SQLITE_CORRUPT)
        return Damaged(failure);
    if (QFileInfo(path).size() > 0 && OpenReading(QueryConnection) && OpenReading(UpsertConnection)) {
        const QString reason = WhyNotWritable(code, systemError, failure);
        SetLibraryReadOnlyReason(reason);
        return {LibraryOpening::ReadOnly, reason, {}};
    }
    CloseLibraryDatabase();
    // What is met on each use says it again: the statements on a closed connection fail.
    for (ConnectionState &c : gConnections)
        c.error = failure;
    const QString refused = WhatRefusesWriting();
    return {LibraryOpening::Unusable, refused.isEmpty() ? failure : failure + QStringLiteral(" : ") + refused, {}};
}

void CloseLibraryDatabase() {
    listing().load.wait();
    CloseOne(QueryConnection);
    CloseOne(UpsertConnection);
}

bool ReopenLibraryDatabase(QString *error) {
    CloseLibraryDatabase();
    bool ok = true;
    for (LibraryConnection which : {QueryConnection, UpsertConnection}) {
        if (OpenOne(which, false) != SQLITE_OK) {
            if (ok && error)
                *error = gConnections[which].error;
            ok = false;
        }
    }
    return ok;
}

sqlite3 *Connection(LibraryConnection connection) {
    return gConnections[connection].db;
}

QString DatabaseError(LibraryConnection connection) {
    return gConnections[connection].error;
}

void NoteDatabaseError(LibraryConnection connection) {
    ConnectionState &c = gConnections[connection];
    if (c.db)
        c.error = ErrorOf(c.db, sqlite3_extended_errcode(c.db));
}

sqlite3_stmt *PreparedStatement(LibraryConnection connection, const char *sql) {
    ConnectionState &c = gConnections[connection];
    if (!c.db) {
        if (c.error.isEmpty())
            c.error = DatabaseErrorText(SQLITE_CANTOPEN, QString::fromUtf8(sqlite3_errstr(SQLITE_CANTOPEN)));
        return nullptr;
    }
    auto found = c.statements.find(sql);
    if (found != c.statements.end())
        return found->second;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(c.db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        c.error = ErrorOf(c.db, sqlite3_extended_errcode(c.db));
        sqlite3_finalize(statement);
        return nullptr;
    }
    c.statements.emplace(sql, statement);
    return statement;
}

bool CheckpointLibrary(QString *error) {
    sqlite3 *db = gConnections[QueryConnection].db;
    if (!db) {
        *error = DatabaseErrorText(SQLITE_CANTOPEN, QString::fromUtf8(sqlite3_errstr(SQLITE_CANTOPEN)));
        return false;
    }
    // A library open for reading only has no log to move.
    if (sqlite3_db_readonly(db, "main") == 1)
        return true;
    if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) != SQLITE_OK) {
        *error = ErrorOf(db, sqlite3_extended_errcode(db));
        return false;
    }
    return true;
}
