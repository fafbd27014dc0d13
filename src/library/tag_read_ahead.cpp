#include "library/tag_read_ahead.h"

#include <QThread>
#include <algorithm>

namespace {

// Only the UI thread creates and consults read-aheads; the workers never touch this.
TagReadAhead *gCurrent = nullptr;

}  // namespace

TagReadAhead::TagReadAhead() : outer_(gCurrent) {
    gCurrent = this;
    if (!TagLibraryLoaded())
        return;
    // One core stays with the UI thread, which stores the rows meanwhile.
    const int count = std::clamp(QThread::idealThreadCount() - 1, 1, 4);
    for (int i = 0; i < count; ++i)
        workers_.emplace_back([this] { work(); });
}

TagReadAhead::~TagReadAhead() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    queued_.notify_all();
    for (std::thread &worker : workers_)
        worker.join();
    gCurrent = outer_;
}

void TagReadAhead::add(const QString &path) {
    if (workers_.empty() || index_.contains(path))
        return;
    {
        std::lock_guard lock(mutex_);
        index_.insert(path, slots_.size());
        slots_.push_back({path, {}, false});
    }
    queued_.notify_one();
}

void TagReadAhead::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        queued_.wait(lock, [&] { return stop_ || next_ < slots_.size(); });
        if (stop_)
            return;
        Slot &slot = slots_[next_++];
        lock.unlock();
        FileTags tags = ReadFileTags(slot.path);
        lock.lock();
        slot.tags = std::move(tags);
        slot.ready = true;
        readied_.notify_all();
    }
}

std::optional<FileTags> TagReadAhead::take(const QString &path) {
    const auto found = index_.constFind(path);
    if (found == index_.constEnd())
        return std::nullopt;
    const size_t i = *found;
    index_.erase(found);
    std::unique_lock lock(mutex_);
    readied_.wait(lock, [&] { return slots_[i].ready; });
    return std::move(slots_[i].tags);
}

std::optional<FileTags> TakeReadAheadTags(const QString &path) {
    return gCurrent ? gCurrent->take(path) : std::nullopt;
}

bool IsReadAhead(const QString &path) {
    return gCurrent && gCurrent->has(path);
}
