#include "stream_opening.h"

#include "audio/audio_api.h"

#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

enum Phase { Running, Finished, Abandoned };

}  // namespace

struct StreamOpening::Shared {
    std::atomic<int> phase{Running};
    // Written by the worker before it publishes Finished.
    uint32_t handle = 0;
    int error = 0;
    // The worker's last act: it no longer calls the engine.
    std::atomic<bool> done{false};
};

namespace {

struct Worker {
    std::thread thread;
    std::shared_ptr<const std::atomic<bool>> done;
};

// Every opening's thread, from its start until it is joined. Interface thread only. Never
// destroyed: a process that ends without JoinStreamOpenings ends its threads with it.
std::vector<Worker> &Workers() {
    static auto *workers = new std::vector<Worker>;
    return *workers;
}

void JoinDone() {
    std::erase_if(Workers(), [](Worker &w) {
        if (!w.done->load())
            return false;
        w.thread.join();
        return true;
    });
}

}  // namespace

StreamOpening::StreamOpening(const QByteArray &url, uint32_t flags, int device)
    : shared_(std::make_shared<Shared>()) {
    JoinDone();
    std::thread worker([shared = shared_, url, flags, device] {
        const AudioApi &a = audio();
        uint32_t handle = 0;
        if (a.SetDevice(device))
            handle = a.StreamCreateURL(url.constData(), 0, flags, nullptr, nullptr);
        shared->handle = handle;
        shared->error = handle ? 0 : AudioErrorCode();
        int running = Running;
        if (!shared->phase.compare_exchange_strong(running, Finished) && handle)
            a.StreamFree(handle);  // nobody wants it any more
        shared->done.store(true);
    });
    Workers().push_back({std::move(worker), std::shared_ptr<const std::atomic<bool>>(shared_, &shared_->done)});
}

StreamOpening::~StreamOpening() {
    int running = Running;
    if (shared_->phase.compare_exchange_strong(running, Abandoned)) {
        // Only the radio opens streams by URL, and only one at a time.
        AudioCancelURLs();
        return;
    }
    if (!taken_ && shared_->handle)
        audio().StreamFree(shared_->handle);
    JoinDone();
}

bool StreamOpening::finished() const { return shared_->phase.load() == Finished; }

uint32_t StreamOpening::take() {
    taken_ = true;
    return shared_->handle;
}

int StreamOpening::error() const { return shared_->error; }

bool JoinStreamOpenings(int bound) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound);
    for (;;) {
        // Again each time: an opening that had not reached the engine yet is caught too.
        AudioCancelURLs();
        JoinDone();
        if (Workers().empty())
            return true;
        if (std::chrono::steady_clock::now() > until)
            break;
        QThread::msleep(5);
    }
    for (Worker &w : Workers())
        w.thread.detach();
    Workers().clear();
    return false;
}
