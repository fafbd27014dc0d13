#include "library/database.h"

#include "library/row_loading.h"
#include "library/schema.h"
#include "base/os_services.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>
#include <unordered_map>

namespace {

struct ConnectionState {
    sqlite3 *db = nullptr;
    QString error;
    std::unordered_map<const char *, sqlite3_stmt *> statements;
};

// The two connections and their statement caches: UI thread only.
ConnectionState gConnections[2];

const char *const kSettings[] = {
    "PRAGMA journal_mode=WAL",
    "PRAGMA synchronous=NORMAL",
    "PRAGMA temp_store=MEMORY",
};

void RunIgnoringResult(sqlite3 *db, const char *sql) {
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// False with the error kept when the connection cannot be used; a connection that
// opened stays open even then, so that later statements fail quietly.
bool OpenOne(LibraryConnection which, bool createTables) {
    ConnectionState &c = gConnections[which];
    const QByteArray path = QFile::encodeName(LibraryDatabasePath());
    if (sqlite3_open_v2(path.constData(), &c.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        c.error = QString::fromUtf8(c.db ? sqlite3_errmsg(c.db) : sqlite3_errstr(SQLITE_NOMEM));
        sqlite3_close(c.db);
        c.db = nullptr;
        return false;
    }
    c.error.clear();
    // A newer program's file is left as it is: not even its journal mode is set.
    if (createTables && StoredLibraryVersion(c.db, nullptr) > LibraryVersion()) {
        c.error = NewerLibraryText();
        sqlite3_close(c.db);
        c.db = nullptr;
        return false;
    }
    // The other connection may hold the file for a moment (a checkpoint, an outside reader).
    sqlite3_busy_timeout(c.db, 2000);
    for (const char *sql : kSettings)
        RunIgnoringResult(c.db, sql);
    // A file that is not a database opens without complaint; reading it is what tells.
    if (createTables && PrepareLibrarySchema(c.db, &c.error) != SchemaResult::Current)
        return false;
    return true;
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

ConnectionErrors OpenLibraryDatabase() {
    QDir().mkpath(base::DataFolder());
    QFile file(LibraryDatabasePath());
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.close();
    CloseLibraryDatabase();
    ConnectionErrors errors;
    for (LibraryConnection which : {QueryConnection, UpsertConnection}) {
        if (!OpenOne(which, true))
            errors[which] = gConnections[which].error;
    }
    return errors;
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
        if (!OpenOne(which, false)) {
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
        c.error = QString::fromUtf8(sqlite3_errmsg(c.db));
}

sqlite3_stmt *PreparedStatement(LibraryConnection connection, const char *sql) {
    ConnectionState &c = gConnections[connection];
    if (!c.db) {
        c.error = QString::fromUtf8(sqlite3_errstr(SQLITE_CANTOPEN));
        return nullptr;
    }
    auto found = c.statements.find(sql);
    if (found != c.statements.end())
        return found->second;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(c.db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        c.error = QString::fromUtf8(sqlite3_errmsg(c.db));
        sqlite3_finalize(statement);
        return nullptr;
    }
    c.statements.emplace(sql, statement);
    return statement;
}

bool CheckpointLibrary(QString *error) {
    sqlite3 *db = gConnections[QueryConnection].db;
    if (!db) {
        *error = QString::fromUtf8(sqlite3_errstr(SQLITE_CANTOPEN));
        return false;
    }
    if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    return true;
}
