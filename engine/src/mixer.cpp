#include "mixer.h"

#include "decoder.h"
#include "stream.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace ondelys::audio {

namespace {
int64_t steady_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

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

template <typename Read>
auto Mixer::between_renders(Read read) const
{
    for (;;) {
        const uint64_t seen = epoch_.load(std::memory_order_acquire);
        if (seen & 1) {
            std::this_thread::yield();
            continue;
        }
        auto value = read();
        std::atomic_thread_fence(std::memory_order_acquire);
        if (epoch_.load(std::memory_order_relaxed) == seen) return value;
    }
}

uint64_t Mixer::clock_at(const Edge &edge)
{
    uint64_t frame = edge.frame;
    if (clocked_ && edge.at_ns != 0) {
        const int64_t since = std::max<int64_t>(0, steady_ns() - edge.at_ns);
        frame += std::min<uint64_t>(kMaxLead, uint64_t(since) * kRate / 1000000000);
    }
    // A late block moves the edge's time on: the clock waits there rather than going back.
    handed_out_ = std::max(handed_out_, frame);
    return handed_out_;
}

uint64_t Mixer::now()
{
    return clock_at(between_renders([this] {
        return Edge{edge_frame_.load(std::memory_order_relaxed), edge_at_ns_.load(std::memory_order_relaxed)};
    }));
}

uint64_t Mixer::next_frame() const
{
    return between_renders([this] { return edge_frame_.load(std::memory_order_relaxed); });
}

Mixer::Seen Mixer::seen(const Stream &stream) const
{
    return between_renders([&] {
        return Seen{{edge_frame_.load(std::memory_order_relaxed), edge_at_ns_.load(std::memory_order_relaxed)},
                    stream.progress()};
    });
}

uint64_t Mixer::position(const Stream &stream)
{
    const Seen s = seen(stream);
    return s.progress.at(s.edge.frame, clock_at(s.edge));
}

uint64_t Mixer::frame_reaching(const Stream &stream, uint64_t frame)
{
    const Seen s = seen(stream);
    const Stream::Progress &p = s.progress;
    if (!p.playing || frame <= p.rendered) return s.edge.frame;
    // From the later of the edge and its start, it moves on a frame a frame.
    return std::max(s.edge.frame, p.start) + (frame - p.rendered);
}

void Mixer::render(float *out, std::size_t frames)
{
    // Read before rendering: the card asked for this block now.
    const int64_t asked = clocked_ ? steady_ns() : 0;
    epoch_.fetch_add(1);
    while (frames > 0) {
        const std::size_t n = std::min(frames, kMaxBlock);
        std::memset(out, 0, n * 2 * sizeof(float));
        for (auto &slot : slots_)
            if (Stream *s = slot.load()) s->render_into(out, scratch_.data(), n, rendered_);
        out += n * 2;
        frames -= n;
        rendered_ += n;
    }
    edge_frame_.store(rendered_, std::memory_order_relaxed);
    edge_at_ns_.store(asked, std::memory_order_relaxed);
    epoch_.fetch_add(1);
}

} // namespace ondelys::audio
