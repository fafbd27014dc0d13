// Reading the tags of the files a folder walk is about to import on other threads,
// so that tag reading overlaps the database work. Results are taken in walk order
// and stored exactly as if read at that moment.
#pragma once

#include "library/tag_library.h"

#include <QHash>
#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class TagReadAhead {
public:
    // While the object lives, ReadTags takes its results. UI thread only.
    TagReadAhead();
    ~TagReadAhead();
    TagReadAhead(const TagReadAhead &) = delete;
    TagReadAhead &operator=(const TagReadAhead &) = delete;

    // Queues a file whose tags will be wanted soon.
    void add(const QString &path);
    bool has(const QString &path) const { return index_.contains(path); }
    // The tags of `path` when it was queued (waiting for them), else nothing.
    std::optional<FileTags> take(const QString &path);

private:
    struct Slot {
        QString path;
        FileTags tags;
        bool ready = false;
    };
    void work();

    QHash<QString, size_t> index_;  // UI thread only
    std::mutex mutex_;
    std::condition_variable queued_, readied_;
    std::deque<Slot> slots_;  // guarded by mutex_; elements never move
    size_t next_ = 0;         // guarded by mutex_
    bool stop_ = false;       // guarded by mutex_
    std::vector<std::thread> workers_;
    TagReadAhead *outer_;
};

// Whether the read-ahead in force holds `path`: it was found missing or stale in the
// library when it was queued, a few files ago.
bool IsReadAhead(const QString &path);
// The results of the read-ahead in force for `path`, if any (ReadTags).
std::optional<FileTags> TakeReadAheadTags(const QString &path);
