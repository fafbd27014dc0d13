#include "library/row_loading.h"

#include "library/database_errors.h"
#include "library/duration_text.h"
#include "library/library_paths.h"
#include "library/list_functions.h"

#include <QFile>
#include <QUrl>
#include <functional>
#include <sqlite3.h>

namespace {

// Rows handed over at a time: a few milliseconds of reading, so that the list fills
// steadily while the main loop turns.
constexpr int kBatchRows = 4096;

void AppendTo(ListedRows &into, ListedRows &&rows) {
    into.cells.append(std::move(rows.cells));
    into.paths.append(std::move(rows.paths));
    into.failed = into.failed || rows.failed;
}

QByteArrayView ColumnBytes(sqlite3_stmt *statement, int column) {
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return QByteArrayView(bytes, sqlite3_column_bytes(statement, column));
}

// A read-only connection of its own, its snapshot taken now: rows written after this
// call are not read through it. nullptr when the file cannot be read.
sqlite3 *OpenRowSnapshot(const QString &databasePath) {
    // On a read-only folder or a full disk the log's shared index cannot be made: a library
    // opened for reading only is then read as a file nothing changes, as its own
    // connections read it.
    const QByteArray names[] = {
        QFile::encodeName(databasePath),
        "file:" + QUrl::toPercentEncoding(databasePath, "/") + "?mode=ro&immutable=1",
    };
    for (const QByteArray &name : names) {
        sqlite3 *db = nullptr;
        // One thread at a time uses it (this one, then the worker): no mutex on every call.
        if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI,
                            nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 2000);
            // A read transaction's snapshot is fixed by its first read.
            if (RegisterListFunctions(db) &&
                sqlite3_exec(db, "BEGIN; SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr) == SQLITE_OK)
                return db;
        }
        sqlite3_close(db);
        if (LibraryReadOnlyReason().isEmpty())
            break;
    }
    return nullptr;
}

// Reads the query's rows through the connection, handing them over a batch at a time;
// gives up when `stop` turns true. False when the query could not run to its end.
bool ReadListedRows(sqlite3 *db, const RowQuery &query, const std::atomic<bool> &stop,
                    const std::function<void(ListedRows &&)> &deliver) {
    if (!db || !query.sql)
        return false;
    sqlite3_stmt *statement = nullptr;
    int rc = sqlite3_prepare_v2(db, query.sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK && query.playlistId)
        rc = sqlite3_bind_int(statement, 1, *query.playlistId);
    if (rc == SQLITE_OK && !query.words.isNull())
        rc = sqlite3_bind_text(statement, query.playlistId ? 2 : 1, query.words.constData(), int(query.words.size()),
                               SQLITE_STATIC);
    // The batches one after the other take their texts from the same large pieces.
    const auto cellArena = base::TextTable::newArena();
    const auto pathArena = base::TextTable::newArena();
    const auto newBatch = [&] {
        ListedRows rows;
        rows.cells.fillFrom(cellArena);
        rows.paths.fillFrom(pathArena);
        return rows;
    };
    ListedRows batch = newBatch();
    while (rc == SQLITE_OK && !stop.load(std::memory_order_relaxed)) {
        const int step = sqlite3_step(statement);
        if (step != SQLITE_ROW) {
            rc = step;
            break;
        }
        for (int column = 0; column < 3; ++column)
            batch.cells.appendCell(ColumnBytes(statement, column));
        // The length is stored as a number: its text is made here, as the list shows it.
        char duration[16];
        const int size = sqlite3_column_type(statement, 3) == SQLITE_NULL
                             ? 0
                             : DurationCellBytes(sqlite3_column_int(statement, 3), duration);
        batch.cells.appendCell(QByteArrayView(duration, size));
        batch.paths.appendCell(ColumnBytes(statement, 4));
        if (batch.paths.size() == kBatchRows)
            deliver(std::exchange(batch, newBatch()));
    }
    if (rc == SQLITE_DONE && !batch.paths.isEmpty())
        deliver(std::move(batch));
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE;
}

}  // namespace

void RowLoad::start(const QString &databasePath, RowQuery query) {
    cancel();
    started_ = true;
    stop_ = false;
    complete_ = false;
    sqlite3 *db = OpenRowSnapshot(databasePath);
    reading_ = db;
    worker_ = std::thread([this, db, query] {
        const bool ok = ReadListedRows(db, query, stop_, [this](ListedRows &&rows) {
            std::lock_guard lock(mutex_);
            AppendTo(arrived_, std::move(rows));
        });
        {
            std::lock_guard lock(mutex_);
            arrived_.failed = arrived_.failed || !ok;
            reading_ = nullptr;
        }
        sqlite3_close(db);
        complete_ = true;
    });
}

ListedRows RowLoad::takeArrived() {
    std::lock_guard lock(mutex_);
    return std::exchange(arrived_, ListedRows{});
}

ListedRows RowLoad::finish() {
    wait();
    started_ = false;
    return takeArrived();
}

void RowLoad::wait() {
    if (worker_.joinable())
        worker_.join();
}

void RowLoad::cancel() {
    started_ = false;
    if (!worker_.joinable()) {
        takeArrived();
        return;
    }
    stop_ = true;
    {
        // The sort before the first row can take a while; this ends it.
        std::lock_guard lock(mutex_);
        if (reading_)
            sqlite3_interrupt(reading_);
    }
    worker_.join();
    takeArrived();
}

Listing &listing() {
    static Listing rows;
    return rows;
}

void StartListing(std::optional<int> playlistId, RowQuery query) {
    Listing &l = listing();
    l.load.cancel();
    l.playlistId = playlistId;
    l.paths.clear();
    l.load.start(LibraryDatabasePath(), query);
}

ListedRows TakeListedRows(bool all) {
    Listing &l = listing();
    ListedRows rows = all ? l.load.finish() : l.load.takeArrived();
    if (rows.failed) {
        // A query that fails leaves the list empty.
        l.paths.clear();
        rows.cells = base::TextTable(4);
        rows.paths = base::TextTable(1);
        return rows;
    }
    l.paths.append(std::move(rows.paths));
    rows.paths = base::TextTable(1);
    return rows;
}

void ClearListing() {
    Listing &l = listing();
    l.load.cancel();
    l.paths.clear();
}
