/*
 * Reads a folder's stored stamps through the query connection and writes track rows through the
 * upsert connection, grouped into transactions. A batch opens its transaction at the first row and
 * keeps a copy of each row written, so that rows lost with the transaction can be written again.
 * After a failure the batch stays in one-by-one mode for the rest of its life. Its destructor
 * commits what is still open.
 */
#include "library/import_statements.h"

#include "library/database.h"
#include "library/track_upsert.h"
#include "library/track_import.h"

#include <cstring>
#include <sqlite3.h>

namespace {

const char *const kFolderStamps = "SELECT path,modified FROM tracks WHERE path>=? AND path<?";

// SQLITE_STATIC makes SQLite keep the pointer without copying, so `bytes` must stay alive and
// unchanged until the bindings are cleared.
void BindBytes(sqlite3_stmt *statement, int index, const QByteArray &bytes) {
    sqlite3_bind_text(statement, index, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
}

bool Exec(const char *sql) {
    sqlite3 *db = Connection(UpsertConnection);
    if (db && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    NoteDatabaseError(UpsertConnection);
    return false;
}

}  // namespace

void SelectFolderStamps(const QString &folder, StoredStamps &stamps) {
    sqlite3_stmt *statement = PreparedStatement(QueryConnection, kFolderStamps);
    if (!statement)
        return;
    // Every path under the folder sorts between "folder/" and "folder0" ('0' follows '/').
    const QByteArray from = JoinPath(folder, QString()).toUtf8();
    QByteArray to = from;
    to.back() = '0';
    BindBytes(statement, 1, from);
    BindBytes(statement, 2, to);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const char *path = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        const qsizetype size = sqlite3_column_bytes(statement, 0);
        // A slash after the prefix means a sub-folder: under "a/", "a/b.mp3" is kept and
        // "a/c/d.mp3" skipped.
        if (std::memchr(path + from.size(), '/', size_t(size - from.size())))
            continue;
        stamps.insert(QByteArray(path, size), sqlite3_column_int64(statement, 1));
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
}

TrackBatch::~TrackBatch() {
    commit();
}

void TrackBatch::store(TrackRow row) {
    if (oneByOne_) {
        storeAlone(row);
        return;
    }
    if (!open_) {
        if (!Exec("BEGIN")) {
            oneByOne_ = true;
            storeAlone(row);
            return;
        }
        open_ = true;
    }
    if (UpsertRow(row)) {
        pending_.push_back(std::move(row));
        return;
    }
    // The failed row is counted here and stays out of pending_, so commit() saves the rows before
    // it without trying this one again.
    NoteStoreFailure();
    oneByOne_ = true;
    commit();
}

void TrackBatch::commit() {
    if (!open_)
        return;
    open_ = false;
    sqlite3 *db = Connection(UpsertConnection);
    // SQLite rolls a transaction back by itself on some failures (a full disk).
    const bool lost = !db || sqlite3_get_autocommit(db);
    if (!lost && Exec("COMMIT")) {
        pending_.clear();
        return;
    }
    // A failed COMMIT can leave the transaction open; without the rollback, the rows rewritten
    // below would join it instead of committing one by one.
    if (db && !sqlite3_get_autocommit(db))
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    oneByOne_ = true;
    std::vector<TrackRow> rows;
    rows.swap(pending_);
    for (const TrackRow &row : rows)
        storeAlone(row);
}

void TrackBatch::storeAlone(const TrackRow &row) {
    if (!UpsertRow(row))
        NoteStoreFailure();
}
