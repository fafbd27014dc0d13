#include "stream_opening.h"

#include "audio/audio_api.h"

#include <atomic>
#include <thread>

namespace {

enum Phase { Running, Finished, Abandoned };

}  // namespace

struct StreamOpening::Shared {
    std::atomic<int> phase{Running};
    // Written by the worker before it publishes Finished.
    uint32_t handle = 0;
    int error = 0;
};

StreamOpening::StreamOpening(const QByteArray &url, uint32_t flags, int device)
    : shared_(std::make_shared<Shared>()) {
    std::thread([shared = shared_, url, flags, device] {
        const AudioApi &a = audio();
        uint32_t handle = 0;
        if (a.SetDevice(device))
            handle = a.StreamCreateURL(url.constData(), 0, flags, nullptr, nullptr);
        shared->handle = handle;
        shared->error = handle ? 0 : AudioErrorCode();
        int running = Running;
        if (!shared->phase.compare_exchange_strong(running, Finished) && handle)
            a.StreamFree(handle);  // nobody wants it any more
    }).detach();
}

StreamOpening::~StreamOpening() {
    int running = Running;
    if (shared_->phase.compare_exchange_strong(running, Abandoned))
        return;
    if (!taken_ && shared_->handle)
        audio().StreamFree(shared_->handle);
}

bool StreamOpening::finished() const { return shared_->phase.load() == Finished; }

uint32_t StreamOpening::take() {
    taken_ = true;
    return shared_->handle;
}

int StreamOpening::error() const { return shared_->error; }
