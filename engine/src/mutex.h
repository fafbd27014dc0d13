// The engine's mutex and its lock, annotated for Clang's thread-safety analysis
// (libstdc++'s std::mutex carries no annotations, so fields it guards cannot be checked).
#pragma once

#include "thread_annotations.h"

#include <condition_variable>
#include <mutex>

namespace ondelys::audio {

class CAPABILITY("mutex") Mutex {
public:
    void lock() ACQUIRE() { mutex_.lock(); }
    void unlock() RELEASE() { mutex_.unlock(); }

private:
    friend class MutexLock;
    std::mutex mutex_;
};

// Holds `mutex` for its scope; unlock() and lock() let a wait run without it.
class SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex &mutex) ACQUIRE(mutex) : lock_(mutex.mutex_) {}
    ~MutexLock() RELEASE() {}
    MutexLock(const MutexLock &) = delete;
    MutexLock &operator=(const MutexLock &) = delete;

    void unlock() RELEASE() { lock_.unlock(); }
    void lock() ACQUIRE() { lock_.lock(); }

    // For std::condition_variable, which gives the mutex up while it waits and holds it
    // again when it returns, as the analysis assumes.
    std::unique_lock<std::mutex> &native() { return lock_; }

private:
    std::unique_lock<std::mutex> lock_;
};

} // namespace ondelys::audio
