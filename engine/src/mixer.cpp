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

void Mixer::queue_ahead(uint64_t lead)
{
    queued_ = true;
    lead_.store(lead, std::memory_order_relaxed);
    queue_.samples.assign(kQueueFrames * 2, 0.0f);
    start_scratch_.assign(kMaxBlock * 2, 0.0f);
}

bool Mixer::attach(Stream *stream)
{
    for (std::size_t i = 0; i < kMaxStreams; ++i) {
        // A lane whose stream was freed while sounding is the output thread's until it
        // has taken that sound back.
        if (slots_[i].load() != nullptr || busy_[i].load()) continue;
        if (queued_ && lanes_[i].history.empty()) lanes_[i].history.resize(kQueueFrames);
        slots_[i].store(stream);
        return true;
    }
    return false;
}

void Mixer::detach(Stream *stream)
{
    for (auto &slot : slots_)
        if (slot.load() == stream) slot.store(nullptr);
    quiesce();
}

void Mixer::settle(std::chrono::milliseconds timeout) const
{
    if (!queued_) return;
    // A pass under way may have missed the commands; the one that began with the last ask
    // sees them.
    const uint64_t until = revision_asks_.load();
    const auto give_up = std::chrono::steady_clock::now() + timeout;
    while (asks_answered_.load() < until && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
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

Mixer::Seen Mixer::seen_mix() const
{
    return between_renders([this] {
        return Seen{{edge_frame_.load(std::memory_order_relaxed), edge_at_ns_.load(std::memory_order_relaxed)},
                    {},
                    {heard_frame_.load(std::memory_order_relaxed), heard_at_ns_.load(std::memory_order_relaxed)}};
    });
}

uint64_t Mixer::heard_now(const Seen &s) const
{
    uint64_t frame = s.heard.frame;
    if (s.heard.at_ns != 0) {
        const int64_t since = std::max<int64_t>(0, steady_ns() - s.heard.at_ns);
        frame += uint64_t(since) * kRate / 1000000000;
    }
    return std::min(frame, s.edge.frame);
}

uint64_t Mixer::floor_at(const Seen &s) const { return std::min(heard_now(s) + lead_.load(std::memory_order_relaxed), s.edge.frame); }

uint64_t Mixer::now()
{
    if (queued_) {
        handed_out_ = std::max(handed_out_, heard_now(seen_mix()));
        return handed_out_;
    }
    return clock_at(between_renders([this] {
        return Edge{edge_frame_.load(std::memory_order_relaxed), edge_at_ns_.load(std::memory_order_relaxed)};
    }));
}

uint64_t Mixer::next_frame() const
{
    if (queued_) return floor_at(seen_mix());
    return between_renders([this] { return edge_frame_.load(std::memory_order_relaxed); });
}

Mixer::Seen Mixer::seen(const Stream &stream) const
{
    return between_renders([&] {
        return Seen{{edge_frame_.load(std::memory_order_relaxed), edge_at_ns_.load(std::memory_order_relaxed)},
                    stream.progress(),
                    {heard_frame_.load(std::memory_order_relaxed), heard_at_ns_.load(std::memory_order_relaxed)}};
    });
}

uint64_t Mixer::position(const Stream &stream)
{
    const Seen s = seen(stream);
    if (queued_) {
        handed_out_ = std::max(handed_out_, heard_now(s));
        return s.progress.at(s.edge.frame, handed_out_);
    }
    return s.progress.at(s.edge.frame, clock_at(s.edge));
}

uint64_t Mixer::frame_reaching(const Stream &stream, uint64_t frame)
{
    const Seen s = seen(stream);
    const Stream::Progress &p = s.progress;
    const uint64_t earliest = queued_ ? floor_at(s) : s.edge.frame;
    if (!p.playing) return earliest;
    if (frame <= p.rendered) {
        // Rendered already: with a queue, where it was rendered, if that is still to be heard.
        if (!queued_ || p.start >= s.edge.frame || frame < p.from) return earliest;
        return std::max(earliest, s.edge.frame - (p.rendered - frame));
    }
    // From the later of the edge and its start, it moves on a frame a frame.
    return std::max(s.edge.frame, p.start) + (frame - p.rendered);
}

bool Mixer::still_heard(const Stream &stream) const
{
    if (!queued_) return false;
    const Seen s = seen(stream);
    return !s.progress.playing && s.progress.ended_at > heard_now(s);
}

bool Mixer::wanted()
{
    // Inside a pass, as a render: a stream being freed waits until its state was read.
    epoch_.fetch_add(1);
    bool wanted = false;
    for (std::size_t i = 0; i < kMaxStreams && !wanted; ++i) {
        const Stream *s = slots_[i].load();
        wanted = (s && s->playing()) || lanes_[i].sounding;
    }
    epoch_.fetch_add(1);
    return wanted;
}

bool Mixer::decoded_for(std::size_t frames)
{
    // Inside a pass, as a render: a stream being freed waits until it was looked at.
    epoch_.fetch_add(1);
    bool all = true;
    for (const auto &slot : slots_) {
        Stream *s = slot.load();
        if (s && !s->decoded_for(frames, rendered_)) {
            s->hurry();
            all = false;
        }
    }
    epoch_.fetch_add(1);
    return all;
}

const float *Mixer::queued(uint64_t frame, uint64_t until, std::size_t &count)
{
    const std::size_t offset = std::size_t(frame % queue_.frames());
    count = std::size_t(std::min<uint64_t>(until - frame, queue_.frames() - offset));
    return queue_.samples.data() + offset * 2;
}

void Mixer::adopt(QueueLane &lane, const Stream &stream)
{
    // A new stream in the slot: the end of the last one plays out as it is.
    if (lane.stream == &stream) return;
    lane.stream = &stream;
    lane.sounding = false;
    lane.tail = false;
    lane.seeks = stream.seeks();
    lane.stops = stream.stops();
}

uint64_t Mixer::revise(uint64_t heard, bool running)
{
    const uint64_t end = rendered_;
    // Never before what the queue still holds.
    const uint64_t oldest = end > kQueueFrames - 1 ? end - (kQueueFrames - 1) : 0;
    const uint64_t floor = std::min(end, std::max(heard + lead_.load(std::memory_order_relaxed), oldest));
    uint64_t changed = end;
    epoch_.fetch_add(1);
    asks_seen_ = revision_asks_.load();
    for (std::size_t i = 0; i < kMaxStreams; ++i) {
        QueueLane &lane = lanes_[i];
        Stream *s = slots_[i].load();
        if (!s) {
            // Freed while it sounded: its sound goes with it (the end of one that ended by
            // itself plays out).
            if (lane.sounding && lane.take_out(queue_, floor, end) > 0) changed = std::min(changed, floor);
            lane.sounding = false;
            lane.tail = false;
            lane.stream = nullptr;
            busy_[i].store(false);
            continue;
        }
        adopt(lane, *s);
        if (s->seeks() != lane.seeks) {
            // What was queued from the old place goes; the new place starts below.
            if ((lane.sounding || lane.tail) && lane.take_out(queue_, floor, end) > 0) changed = std::min(changed, floor);
            lane.sounding = false;
            lane.tail = false;
            lane.seeks = s->seeks();
        }
        if (s->stops() != lane.stops) {
            // Stopped (and maybe started again since): what it queued from its stop goes,
            // and the stream steps back there unless it had ended.
            lane.stops = s->stops();
            if (lane.sounding || lane.tail) {
                const uint64_t from = std::max(s->stop_frame(), floor);
                s->take_back(lane, queue_, from, end, lane.sounding);
                changed = std::min(changed, from);
            }
            lane.sounding = false;
            lane.tail = false;
        }
        if (!lane.sounding && s->playing() && s->start_frame() < end) {
            lane.tail = false;
            // Started for a frame already queued: its sound is added from there, or later
            // if less is decoded than the queue holds past it (a start late, not a gap in it).
            uint64_t from = std::max(s->start_frame(), floor);
            if (!s->source_ended() && from + s->buffered() < end) from = end - s->buffered();
            uint64_t at = from;
            do {
                const std::size_t n = std::size_t(std::min<uint64_t>(kMaxBlock, end - at));
                std::memset(start_scratch_.data(), 0, n * 2 * sizeof(float));
                s->render_into(start_scratch_.data(), scratch_.data(), n, at, &lane);
                for (std::size_t k = 0; k < n; ++k) {
                    float *out = queue_.at(at + k);
                    out[0] += start_scratch_[2 * k];
                    out[1] += start_scratch_[2 * k + 1];
                }
                at += n;
            } while (at < end);
            if (from < end) changed = std::min(changed, from);
        }
        if (lane.sounding) changed = std::min(changed, s->revise_volume(lane, queue_, floor, end));
        busy_[i].store(lane.sounding);
    }
    heard_frame_.store(std::min(heard, end), std::memory_order_relaxed);
    heard_at_ns_.store(running ? steady_ns() : 0, std::memory_order_relaxed);
    epoch_.fetch_add(1);
    asks_answered_.store(asks_seen_);
    return changed;
}

void Mixer::render(float *out, std::size_t frames)
{
    // Read before rendering: the card asked for this block now.
    const int64_t asked = clocked_ ? steady_ns() : 0;
    epoch_.fetch_add(1);
    while (frames > 0) {
        const std::size_t n = std::min(frames, kMaxBlock);
        std::memset(out, 0, n * 2 * sizeof(float));
        for (std::size_t i = 0; i < kMaxStreams; ++i) {
            Stream *s = slots_[i].load();
            if (!s) continue;
            if (!queued_) {
                s->render_into(out, scratch_.data(), n, rendered_);
                continue;
            }
            QueueLane &lane = lanes_[i];
            adopt(lane, *s);
            // A start for a frame already queued, a seek or a stop is revise()'s to see to.
            if (s->seeks() != lane.seeks || s->stops() != lane.stops) continue;
            if (!lane.sounding && s->playing() && s->start_frame() < rendered_) continue;
            s->render_into(out, scratch_.data(), n, rendered_, &lane);
            busy_[i].store(lane.sounding);
        }
        for (std::size_t done = 0; queued_ && done < n;) {
            std::size_t piece = 0;
            float *to = const_cast<float *>(queued(rendered_ + done, rendered_ + n, piece));
            std::memcpy(to, out + done * 2, piece * 2 * sizeof(float));
            done += piece;
        }
        out += n * 2;
        frames -= n;
        rendered_ += n;
    }
    edge_frame_.store(rendered_, std::memory_order_relaxed);
    edge_at_ns_.store(asked, std::memory_order_relaxed);
    epoch_.fetch_add(1);
}

} // namespace ondelys::audio
