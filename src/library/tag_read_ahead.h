// The files of a folder walk prepared on worker threads, one per core: each file's size,
// stamp and, when the library does not hold it with that stamp, its tags, turned into
// the row to store. The UI thread takes the results in walk order and only stores them.
#pragma once

#include "library/import_statements.h"

#include <QStringList>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

struct PreparedFile {
    // Skipped: no file of a byte or more (ImportFile passes it over). Unchanged: the
    // library holds it with its current stamp. ToStore: `row` is what to upsert.
    enum Kind { Skipped, Unchanged, ToStore } kind = Skipped;
    TrackRow row;
};

// One file as ImportFile finds it; `stored` holds the library's stamps. Any thread.
// The stamp is the one seen before the tags are read, so a file rewritten meanwhile
// is read again by the next import.
PreparedFile PrepareFile(const QString &path, const StoredStamps &stored);

class TagReadAhead {
public:
    // Starts the workers. `files` and `stored` must outlive the object and stay unchanged.
    TagReadAhead(const QStringList &files, const StoredStamps &stored);
    ~TagReadAhead();
    TagReadAhead(const TagReadAhead &) = delete;
    TagReadAhead &operator=(const TagReadAhead &) = delete;

    // File i's result, waiting for it; take i = 0, 1, 2, ... in turn. UI thread only.
    PreparedFile take(int i);

private:
    struct Slot {
        std::atomic<int> holds{0};  // 1 + the index of the file whose result `file` is
        PreparedFile file;          // written by a worker before `holds`, read by take() after it
    };
    void work();

    const QStringList &files_;
    const StoredStamps &stored_;
    std::unique_ptr<Slot[]> slots_;  // a ring: file i in slot i % its size
    std::atomic<int> next_{0};       // the next file a worker claims
    std::atomic<int> taken_{0};      // files taken; workers stay less than a ring ahead of it
    std::atomic<bool> stop_{false};
    std::vector<std::thread> workers_;
};
