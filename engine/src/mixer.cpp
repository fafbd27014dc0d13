#include "mixer.h"

#include "stream.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace ondelys::audio {

Mixer::Mixer() : scratch_(kMaxBlock * 2, 0.0f) {}

bool Mixer::attach(Stream *stream)
{
    for (auto &slot : slots_) {
        if (slot.load() == nullptr) {
            slot.store(stream);
            return true;
        }
    }
    return false;
}

void Mixer::detach(Stream *stream)
{
    for (auto &slot : slots_)
        if (slot.load() == stream) slot.store(nullptr);
    quiesce();
}

void Mixer::quiesce() const
{
    // Sequentially consistent with render(): a render that began after this
    // load sees every store made before the call.
    const uint64_t seen = epoch_.load();
    if (!(seen & 1)) return;
    while (epoch_.load() == seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void Mixer::render(float *out, std::size_t frames)
{
    epoch_.fetch_add(1);
    while (frames > 0) {
        const std::size_t n = std::min(frames, kMaxBlock);
        std::memset(out, 0, n * 2 * sizeof(float));
        for (auto &slot : slots_)
            if (Stream *s = slot.load()) s->render_into(out, scratch_.data(), n);
        out += n * 2;
        frames -= n;
    }
    epoch_.fetch_add(1);
}

} // namespace ondelys::audio
