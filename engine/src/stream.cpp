#include "stream.h"

#include "mixer.h"
#include "ondelys_audio.h"

#include <algorithm>
#include <chrono>

namespace ondelys::audio {

namespace {
// How far the decoder runs ahead of the output: enough to ride out a busy
// machine, small enough that a stream costs little memory.
constexpr std::size_t kRingFrames = 131072; // ~3 s, 1 MiB
// The decoder sleeps until the output has brought the ring down to this (two of a
// sound card's blocks, still enough for a machine that stops for 0.1 s), then fills it
// in one burst: each wake-up costs 60-90 µs of CPU on a virtual machine, so a long ring
// with a fixed low mark wakes it once every 2.6 s instead of every 0.37 s.
constexpr std::size_t kRefillAt = 16384; // ~0.37 s

std::atomic<void (*)(uint32_t)> fill_wait_seam{nullptr};

std::chrono::milliseconds refill_wait(std::size_t buffered)
{
    const std::size_t above = buffered > kRefillAt ? buffered - kRefillAt : 0;
    return std::chrono::milliseconds(std::max<std::size_t>(5, above * 1000 / kRate));
}
} // namespace

void set_fill_wait_seam(void (*seam)(uint32_t handle)) { fill_wait_seam.store(seam); }

Stream::Stream(uint32_t handle, std::unique_ptr<Decoder> decoder, std::vector<float> first, StreamOptions options,
               std::function<void(uint32_t, StreamEvent, const StreamTags &)> notify)
    : handle_(handle), options_(options), notify_(std::move(notify)), ring_(kRingFrames, kQueueFrames), dsp_(nullptr),
      decoder_(std::move(decoder)), icy_headers_(decoder_->icy_headers())
{
    length_.store(decoder_->length_frames());
    icy_metadata_ = decoder_->icy_metadata();
    ring_.write(first.data(), first.size() / 2);
    // What the creator decoded (the start cushion and one packet) fits the ring.
    thread_ = std::thread([this] {
        try {
            decode_loop();
        } catch (...) {
            // Out of memory while decoding: the stream ends where it got to.
            length_.store(position_.load() + ring_.readable());
            eof_.store(true);
            MutexLock lock(mutex_);
            filled_.notify_all();
        }
    });
}

Stream::~Stream()
{
    {
        MutexLock lock(mutex_);
        stop_ = true;
    }
    decoder_->abort_io();
    wake_.notify_all();
    thread_.join();
    delete dsp_.load();
}

std::string Stream::tag(int type) const
{
    if (type == AUDIO_TAG_ICY) return icy_headers_;
    MutexLock lock(mutex_);
    if (type == AUDIO_TAG_META) return icy_metadata_;
    return {};
}

void Stream::decode_loop()
{
    std::vector<float> pending;
    std::size_t written = 0; // frames of `pending` already in the ring
    bool drained = false;    // the decoder gave its last frames: the end, once they are in the ring
    MutexLock lock(mutex_);
    while (!stop_) {
        if (seek_requested_) {
            pending.clear();
            written = 0;
            const uint64_t target = seek_target_;
            lock.unlock();
            const bool ok = decoder_->seek(target);
            if (ok) {
                // The seeker detached us from the output thread: the ring is ours.
                ring_.reset();
                position_.store(target);
                drained = false;
                eof_.store(false);
                ended_.store(false);
                stalled_.store(false);
            }
            lock.lock();
            seek_ok_ = ok;
            seek_requested_ = false;
            wake_.notify_all();
            continue;
        }
        if (written < pending.size() / 2) {
            written += ring_.write(pending.data() + written * 2, pending.size() / 2 - written);
            if (fill_waiters_) filled_.notify_all();
            if (written < pending.size() / 2) wake_.wait_for(lock.native(), refill_wait(ring_.readable()));
            continue;
        }
        if (drained) {
            drained = false;
            eof_.store(true, std::memory_order_release);
        }
        if (eof_.load()) {
            wake_.wait(lock.native());
            continue;
        }
        lock.unlock();
        pending.clear();
        written = 0;
        DecoderEvents events;
        const bool more = decoder_->decode_more(pending, events);
        if (!more) {
            // The true length is what the decoder produced, whatever the header said.
            length_.store(decoder_->position_frames(), std::memory_order_release);
            drained = true;
        }
        lock.lock();
        if (!more && fill_waiters_) filled_.notify_all();
        if (events.new_metadata) icy_metadata_ = decoder_->icy_metadata();
        if (!events.new_metadata && !events.new_logical_ogg) continue;
        // Each notification carries the tags it tells of: its routine need not ask for them.
        const StreamTags tags{icy_metadata_, icy_headers_};
        lock.unlock();
        if (events.new_metadata) notify_(handle_, StreamEvent::Metadata, tags);
        if (events.new_logical_ogg) notify_(handle_, StreamEvent::OggChange, tags);
        lock.lock();
    }
}

bool Stream::wait_buffered(std::size_t frames, std::chrono::milliseconds timeout) const
{
    frames = std::min(frames, ring_.capacity());
    if (const auto seam = fill_wait_seam.load()) seam(handle_);
    MutexLock lock(mutex_);
    ++fill_waiters_;
    const bool filled = filled_.wait_for(lock.native(), timeout, [&] { return ring_.readable() >= frames || eof_.load(); });
    --fill_waiters_;
    return filled;
}

bool Stream::seek(uint64_t frame, Mixer &mixer)
{
    // Counted first: an output that queues ahead takes the old sound back out.
    seeks_.fetch_add(1, std::memory_order_release);
    detached_.store(true);
    mixer.quiesce();
    bool ok = false;
    {
        MutexLock lock(mutex_);
        seek_target_ = frame;
        seek_requested_ = true;
        wake_.notify_all();
        ok = wake_.wait_for(lock.native(), std::chrono::seconds(10), [this]() REQUIRES(mutex_) { return !seek_requested_; })
             && seek_ok_;
    }
    // A playing stream goes on from the new place at the earliest frame still to be heard.
    start_frame_.store(mixer.next_frame(), std::memory_order_relaxed);
    played_from_.store(position_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    detached_.store(false);
    return ok;
}

Stream::Progress Stream::progress() const
{
    return {position_.load(std::memory_order_acquire), start_frame_.load(std::memory_order_relaxed),
            ring_.readable(), length_.load(std::memory_order_acquire), playing(),
            played_from_.load(std::memory_order_relaxed), ended_at_.load(std::memory_order_relaxed)};
}

bool Stream::next_command()
{
    if (!has_pending_) has_pending_ = commands_.pop(pending_);
    return has_pending_;
}

void Stream::apply_next_command()
{
    if (pending_.slide)
        volume_.slide(pending_.value, pending_.frames);
    else
        volume_.set(pending_.value);
    has_pending_ = false;
}

void Stream::apply_commands_before(uint64_t frame)
{
    while (next_command() && pending_.at < frame) apply_next_command();
}

void Stream::render_into(float *mix, float *scratch, std::size_t frames, uint64_t first, QueueLane *lane)
{
    if (lane && !lane->sounding && !lane->tail) {
        lane->first = first;
        lane->last_command = first;
    }
    if (detached_.load() || state_.load(std::memory_order_acquire) != State::Playing) {
        apply_commands_before(first + frames);
        if (lane) keep_silence(*lane, first, frames);
        return;
    }
    // A start given for a later frame leaves the frames before it to the others.
    const uint64_t start = start_frame_.load(std::memory_order_relaxed);
    const std::size_t skip = start > first ? std::size_t(std::min<uint64_t>(frames, start - first)) : 0;
    const std::size_t got = ring_.read(scratch, frames - skip);
    if (lane) keep_silence(*lane, first, skip);
    if (got > 0) {
        stalled_.store(false, std::memory_order_relaxed);
        if (const DspList *dsp = dsp_.load())
            for (const auto &e : dsp->entries) e.routine(e.handle, handle_, scratch, uint32_t(got * 8), e.user);
        float *out = mix + skip * 2;
        const uint64_t from = first + skip;
        for (std::size_t i = 0; i < got;) {
            // Each command waits for its frame; the frames up to it share one ramp.
            std::size_t until = got;
            if (next_command()) {
                if (pending_.at <= from + i) {
                    apply_next_command();
                    if (lane) lane->last_command = from + i;
                    continue;
                }
                until = std::size_t(std::min<uint64_t>(got, pending_.at - from));
            }
            if (lane) {
                for (; i < until; ++i) {
                    QueueLane::Frame &f = lane->at(from + i);
                    f.left = scratch[2 * i];
                    f.right = scratch[2 * i + 1];
                    f.keep(volume_);
                    f.read = 1;
                    const float gain = volume_.next();
                    out[2 * i] += scratch[2 * i] * gain;
                    out[2 * i + 1] += scratch[2 * i + 1] * gain;
                }
            } else if (volume_.steady()) {
                // No slide running: one gain for the span, a loop the compiler can widen.
                const float gain = volume_.current;
                for (; i < until; ++i) {
                    out[2 * i] += scratch[2 * i] * gain;
                    out[2 * i + 1] += scratch[2 * i + 1] * gain;
                }
            }
            for (; i < until; ++i) {
                const float gain = volume_.next();
                out[2 * i] += scratch[2 * i] * gain;
                out[2 * i + 1] += scratch[2 * i + 1] * gain;
            }
        }
        position_.store(position_.load(std::memory_order_relaxed) + got, std::memory_order_release);
    }
    if (lane) keep_silence(*lane, first + skip + got, frames - skip - got);
    apply_commands_before(first + frames);
    if (skip + got < frames) {
        if (eof_.load(std::memory_order_acquire) && ring_.readable() == 0) {
            ended_at_.store(first + skip + got, std::memory_order_relaxed);
            state_.store(State::Stopped, std::memory_order_release);
            ended_.store(true, std::memory_order_release);
            end_notice_.store(true, std::memory_order_release);
        } else if (got == 0) {
            stalled_.store(true, std::memory_order_relaxed);
        }
    }
    if (lane) {
        const bool sounds = state_.load(std::memory_order_relaxed) == State::Playing;
        lane->tail = lane->tail || (lane->sounding && !sounds);
        lane->sounding = sounds;
    }
}

void Stream::keep_silence(QueueLane &lane, uint64_t first, std::size_t frames) const
{
    for (std::size_t i = 0; i < frames; ++i) {
        QueueLane::Frame &f = lane.at(first + i);
        f.keep(volume_);
        f.read = 0;
    }
}

void Stream::take_back(QueueLane &lane, QueuedMix &mix, uint64_t from, uint64_t end, bool rewind)
{
    from = std::max(from, lane.first);
    if (from >= end) return;
    const std::size_t taken = lane.take_out(mix, from, end);
    if (!rewind) return;
    // The frames taken back were the last read from the ring: they are read again next.
    ring_.unread(taken);
    position_.store(position_.load(std::memory_order_relaxed) - taken, std::memory_order_release);
    volume_ = lane.at(from).ramp();
}

uint64_t Stream::revise_volume(QueueLane &lane, QueuedMix &mix, uint64_t floor, uint64_t end)
{
    uint64_t changed = end;
    // One given later never lands before one already applied.
    while (next_command() && pending_.at < end) {
        const uint64_t from = std::max({pending_.at, floor, lane.last_command, lane.first});
        if (from >= end) break;
        VolumeRamp ramp = lane.at(from).ramp();
        if (pending_.slide)
            ramp.slide(pending_.value, pending_.frames);
        else
            ramp.set(pending_.value);
        has_pending_ = false;
        lane.last_command = from;
        changed = std::min(changed, from);
        for (uint64_t frame = from; frame < end; ++frame) {
            QueueLane::Frame &f = lane.at(frame);
            const float old_gain = f.ramp().next();
            f.keep(ramp);
            if (!f.read) continue;
            const float gain = ramp.next();
            float *out = mix.at(frame);
            out[0] += f.left * (gain - old_gain);
            out[1] += f.right * (gain - old_gain);
        }
        volume_ = ramp;
    }
    return changed;
}

} // namespace ondelys::audio
