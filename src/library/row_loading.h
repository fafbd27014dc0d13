// The library list's rows read from the database on a worker thread, so that a library of
// 100,000 tracks does not hold the main loop while it is listed.
#pragma once

#include "library/row_query.h"
#include "base/text_table.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

struct sqlite3;

// Rows for the library list: four cells a row (artist, title, album, duration) and the
// path of each row.
struct ListedRows {
    base::TextTable cells{4};
    base::TextTable paths{1};
    bool failed = false;
};

// One load at a time. Every member is called from the main thread only.
class RowLoad {
public:
    RowLoad() = default;
    RowLoad(const RowLoad &) = delete;
    RowLoad &operator=(const RowLoad &) = delete;
    ~RowLoad() { cancel(); }

    // Cancels a load still running and starts reading `query` from the file as it is now.
    void start(const QString &databasePath, RowQuery query);
    // True from start() until finish() or cancel(): rows may still be waiting to be taken.
    bool running() const { return started_; }
    // True once every row has been read (or the query failed): finish() will not wait.
    bool complete() const { return complete_; }
    // The rows that arrived since the last take.
    ListedRows takeArrived();
    // Waits for the load's end and gives the rows not yet taken.
    ListedRows finish();
    // Stops a running load at once; its rows not yet taken are dropped.
    void cancel();
    // Waits for the worker's end; the rows not yet taken stay for finish().
    void wait();

private:
    bool started_ = false;
    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> complete_{false};
    std::mutex mutex_;  // guards what follows, shared with the worker
    ListedRows arrived_;
    sqlite3 *reading_ = nullptr;
};

// The library list's rows as the part holds them: which listing they are, the paths of the
// rows handed over so far (row i's path is paths[i]) and the load still bringing more.
// UI thread only; the load's worker keeps to RowLoad's own guarded fields.
struct Listing {
    std::optional<int> playlistId;  // nothing: the whole library; else the playlist (-1: none of that name)
    base::TextTable paths{1};
    RowLoad load;
};
Listing &listing();

// Drops the rows and starts reading the listing's rows anew from the library file.
void StartListing(std::optional<int> playlistId, RowQuery query);
// The rows that arrived since the last take, their paths added to listing().paths; with
// `all`, waits for the rest first and ends the load. A failed query empties the paths.
ListedRows TakeListedRows(bool all);
// Cancels the load and drops every row (emptying the library).
void ClearListing();
