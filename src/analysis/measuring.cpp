/*
 * Decodes tracks on idle-priority threads and turns their sound into marks and a length.
 * MeasureFirst and MeasureLater fill one queue; a worker takes the front job, decodes it with the
 * mutex released and puts the result in `done`, which TakeMeasured empties. A path stays in
 * `pending` from queuing until its result is in `done`, so it is not queued twice meanwhile.
 * StartMeasuring and StopMeasuring touch `workers` without the lock and so belong to one thread.
 */
#include "analysis/measuring.h"

#include "analysis/track_meter.h"
#include "audio/audio_api.h"

#include <QSet>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace analysis {

namespace {

struct Job {
    QString path;
    int64_t stamp;
};

void StopWorkers();

// Shared by the UI thread and the workers, under `mutex`; `workers` is the UI thread's.
struct Queue {
    // A process that ends without StopMeasuring (a test) joins its idle workers here.
    ~Queue() { StopWorkers(); }
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;          // the front is measured first
    QSet<QString> pending;         // queued or being measured
    std::vector<Measured> done;
    bool stopping = false;
    // Atomic because Measure reads it without holding the mutex.
    std::atomic<bool> giveUp{false};  // read between the blocks of a file
    std::vector<std::thread> workers;
} queue;

// Nothing the player does waits on this thread: it runs only when a core is otherwise idle.
void LowestPriority() {
    // On Linux a thread id here changes the nice value of that thread alone, not of the whole
    // player.
    setpriority(PRIO_PROCESS, pid_t(gettid()), 19);
    sched_param none{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &none);
}

std::optional<TrackMarks> Measure(const QString &path, const std::atomic<bool> *giveUp, double *seconds) {
    if (seconds)
        *seconds = 0;
    if (!audio().StreamCreateFile || !audio().ChannelGetData)
        return std::nullopt;
    const std::u16string file = path.toStdU16String();
    const uint32_t stream =
        audio().StreamCreateFile(0, file.c_str(), 0, 0, AUDIO_UNICODE | AUDIO_SAMPLE_FLOAT | AUDIO_STREAM_DECODE);
    if (!stream)
        return std::nullopt;
    TrackMeter meter;
    // 4410 * 2 * 4 = 35280 floats. A stereo float frame takes 8 bytes, so a full block is 17640
    // frames, or 0.4 s at 44.1 kHz.
    std::vector<float> block(44100 / 10 * 2 * 4);
    // Cleared only by `giveUp`: marks or a length taken from part of a track would pass for those
    // of the whole.
    bool whole = true;
    uint64_t frames = 0;
    for (;;) {
        if (giveUp && giveUp->load(std::memory_order_relaxed)) {
            whole = false;
            break;
        }
        const uint32_t got = audio().ChannelGetData(stream, block.data(), uint32_t(block.size() * sizeof(float)));
        if (got == UINT32_MAX || got == 0)
            break;
        meter.add(block.data(), got / 8);
        frames += got / 8;
    }
    audio().StreamFree(stream);
    // The engine decodes at 44.1 kHz whatever the file's rate.
    if (seconds && whole)
        *seconds = double(frames) / 44100.0;
    return whole ? meter.finish() : std::nullopt;
}

void Work() {
    LowestPriority();
    std::unique_lock lock(queue.mutex);
    for (;;) {
        // The condition is tested under the lock before sleeping and after each wake, so a job
        // queued earlier is not missed and one taken by another worker is not expected.
        queue.wake.wait(lock, [] { return queue.stopping || !queue.jobs.empty(); });
        if (queue.stopping)
            return;
        Job job = std::move(queue.jobs.front());
        queue.jobs.pop_front();
        // Decoding runs unlocked so that the UI thread can queue, count and collect without
        // waiting for a file.
        lock.unlock();
        double seconds = 0;
        std::optional<TrackMarks> marks = Measure(job.path, &queue.giveUp, &seconds);
        lock.lock();
        // An interrupted decode has no marks, just like a file without sound, so its result is
        // dropped rather than reported.
        if (queue.stopping)
            return;
        queue.pending.remove(job.path);
        queue.done.push_back({job.path, job.stamp, marks, seconds});
    }
}

}  // namespace

std::optional<TrackMarks> MeasureFile(const QString &path, double *seconds) {
    return Measure(path, nullptr, seconds);
}

void StartMeasuring(int workers) {
    if (!queue.workers.empty())
        return;
    {
        std::lock_guard lock(queue.mutex);
        // StopWorkers leaves both flags set; new workers would return at once if they were not
        // cleared first.
        queue.stopping = false;
        queue.giveUp = false;
    }
    for (int i = 0; i < workers; ++i)
        queue.workers.emplace_back(Work);
}

void StopMeasuring() { StopWorkers(); }

namespace {

// Drops the queued jobs and ends running decodes at their next block. The lock is released before
// joining because workers need it to see `stopping`. Results already in `done` stay there for
// TakeMeasured.
void StopWorkers() {
    {
        std::lock_guard lock(queue.mutex);
        queue.stopping = true;
        queue.giveUp = true;
        queue.jobs.clear();
        queue.pending.clear();
    }
    queue.wake.notify_all();
    for (std::thread &t : queue.workers)
        t.join();
    queue.workers.clear();
}

}  // namespace

void MeasureFirst(const QString &path, int64_t stamp) {
    {
        std::lock_guard lock(queue.mutex);
        if (queue.pending.contains(path)) {
            // Already queued: moved to the front, unless a worker has it.
            for (auto it = queue.jobs.begin(); it != queue.jobs.end(); ++it)
                if (it->path == path) {
                    // Moved out before the erase, which destroys the element and invalidates the
                    // iterator. With a, b, c queued, asking for c gives c, a, b; the job keeps the
                    // stamp it was queued with.
                    Job job = std::move(*it);
                    queue.jobs.erase(it);
                    queue.jobs.push_front(std::move(job));
                    break;
                }
            return;
        }
        queue.pending.insert(path);
        queue.jobs.push_front({path, stamp});
    }
    queue.wake.notify_one();
}

// A path already pending keeps its place and its first stamp.
void MeasureLater(const QString &path, int64_t stamp) {
    {
        std::lock_guard lock(queue.mutex);
        if (queue.pending.contains(path))
            return;
        queue.pending.insert(path);
        queue.jobs.push_back({path, stamp});
    }
    queue.wake.notify_one();
}

// Includes files being decoded now, but not results waiting in `done`.
int MeasuresPending() {
    std::lock_guard lock(queue.mutex);
    return int(queue.pending.size());
}

bool MeasurePending(const QString &path) {
    std::lock_guard lock(queue.mutex);
    return queue.pending.contains(path);
}

std::vector<Measured> TakeMeasured() {
    std::lock_guard lock(queue.mutex);
    std::vector<Measured> taken;
    // The swap empties `done` under the lock, so each result is handed out once, in the order the
    // workers finished.
    taken.swap(queue.done);
    return taken;
}

}  // namespace analysis
