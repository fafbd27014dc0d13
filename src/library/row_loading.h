// The library list's rows read from the database on a worker thread, so that a library of
// 100,000 tracks does not hold the main loop while it is listed.
#pragma once

#include "library/statements.h"
#include "toolkit/text_table.h"

#include <atomic>
#include <mutex>
#include <thread>

struct sqlite3;

// Rows for the library list: four cells a row (artist, title, album, duration) and the
// path of each row.
struct ListedRows {
    tk::TextTable cells{4};
    tk::TextTable paths{1};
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
    bool running() const { return worker_.joinable(); }
    // True once every row has been read (or the query failed): finish() will not wait.
    bool complete() const { return complete_; }
    // The rows that arrived since the last take.
    ListedRows takeArrived();
    // Waits for the load's end and gives the rows not yet taken.
    ListedRows finish();
    // Stops a running load at once; its rows not yet taken are dropped.
    void cancel();

private:
    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> complete_{false};
    std::mutex mutex_;  // guards what follows, shared with the worker
    ListedRows arrived_;
    sqlite3 *reading_ = nullptr;
};
