// A playing source: its decoder thread fills a ring ahead of the output
// thread, which pulls frames, runs the DSP chain and applies the volume.
#pragma once

#include "decoder.h"
#include "dsp_chain.h"
#include "frame_ring.h"
#include "mutex.h"
#include "queue_lane.h"
#include "spsc_queue.h"
#include "volume_ramp.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace ondelys::audio {

class Mixer;

enum class StreamEvent { Metadata, OggChange };
// What a notification carries: the stream's tags as they were when it was given.
struct StreamTags {
    std::string metadata; // the last ICY metadata block, or a chained Ogg stream's title as one
    std::string headers;  // the ICY response headers, NUL-separated
};

struct StreamOptions {
    bool block_mode = false; // no seeking
    bool auto_free = false;
    bool seekable = true;    // the source can move (files; not live radio)
};

// A test's seam, null in the product: called with the stream's handle by a thread that is
// about to wait for frames in wait_buffered, before it looks; a test holds it there as a
// slow decoder would.
void set_fill_wait_seam(void (*seam)(uint32_t handle));

class Stream {
public:
    // `notify` is called on the decoder thread for ICY titles and chained Ogg
    // streams, with the tags then; it must not block.
    // `first` holds the frames the creator decoded to prove the source plays.
    Stream(uint32_t handle, std::unique_ptr<Decoder> decoder, std::vector<float> first, StreamOptions options,
           std::function<void(uint32_t, StreamEvent, const StreamTags &)> notify);
    ~Stream(); // stops and joins the decoder thread; detach from the mixer first

    uint32_t handle() const { return handle_; }
    const StreamOptions &options() const { return options_; }

    // Control side (the engine, under its lock). Decoding starts at creation.
    // Plays from the mix's frame `at` (Mixer::next_frame()); a frame already rendered means
    // from the next block. A stream already playing plays on without a gap.
    void play(uint64_t at = 0)
    {
        if (playing()) return;
        start_frame_.store(at, std::memory_order_relaxed);
        played_from_.store(position_.load(std::memory_order_relaxed), std::memory_order_relaxed);
        ended_at_.store(0, std::memory_order_relaxed);
        state_.store(State::Playing, std::memory_order_release);
    }
    // Stops at the mix's frame `at`: an output that queues ahead takes back what it
    // queued of the stream from there.
    void stop(uint64_t at = 0)
    {
        stop_frame_.store(at, std::memory_order_relaxed);
        state_.store(State::Stopped, std::memory_order_release);
        ended_at_.store(0, std::memory_order_relaxed);
        stops_.fetch_add(1, std::memory_order_release);
    }
    bool playing() const { return state_.load(std::memory_order_acquire) == State::Playing; }
    // True once the end was reached and everything decoded was played.
    bool ended() const { return ended_.load(std::memory_order_acquire); }
    // Cleared by the notification thread when it acts on an end.
    bool take_end_notice() { return end_notice_.exchange(false, std::memory_order_acq_rel); }
    bool stalled() const { return stalled_.load(std::memory_order_relaxed); }

    // Frames rendered so far.
    uint64_t position_frames() const { return position_.load(std::memory_order_acquire); }

    // What the position between two blocks is made of, read by the mixer together with
    // the frame its last render reached.
    struct Progress {
        uint64_t rendered;  // frames of the stream rendered
        uint64_t start;     // the mix's frame it was started at
        uint64_t ahead;     // frames decoded and not yet rendered
        uint64_t length;    // 0 while unknown
        bool playing;
        uint64_t from = 0;  // its position when it was started
        uint64_t ended_at = 0; // the mix's frame after its last, once it ended by itself
        // The position at the mix's frame `now`, when rendering had reached `edge`: a
        // playing stream moves on with the mix from where it was, or from its start.
        // An output that queues ahead has rendered past `now`: back by what it rendered since.
        uint64_t at(uint64_t edge, uint64_t now) const
        {
            if (!playing && ended_at > now) {
                // Its end is rendered, not yet heard.
                const uint64_t back = ended_at - now;
                return std::max(this->from, rendered > back ? rendered - back : 0);
            }
            if (now < edge) {
                if (!playing || start >= edge) return rendered;
                const uint64_t back = edge - std::max(now, start);
                return std::max(this->from, rendered > back ? rendered - back : 0);
            }
            const uint64_t from = std::max(edge, start);
            if (!playing || now <= from) return rendered;
            uint64_t pos = rendered + std::min(now - from, ahead);
            return length ? std::min(pos, length) : pos;
        }
    };
    // Control side, between two renders.
    Progress progress() const;
    // 0 while unknown; exact once the decoder reached the end.
    uint64_t length_frames() const { return length_.load(std::memory_order_acquire); }
    bool length_known() const { return length_.load(std::memory_order_acquire) > 0; }

    // Control side (the engine without its lock, and rendering without a device): returns
    // once `frames` frames are buffered (at most the ring's size) or the source has ended,
    // woken by the decoder thread; false when `timeout` passed first.
    bool wait_buffered(std::size_t frames, std::chrono::milliseconds timeout) const EXCLUDES(mutex_);

    // The rendering thread of a stepped clock: whether a render of `frames` from the mix's
    // frame `first` finds what it takes from this stream decoded, or its end.
    bool decoded_for(std::size_t frames, uint64_t first) const
    {
        if (detached_.load() || !playing()) return true;
        const uint64_t start = start_frame_.load(std::memory_order_relaxed);
        const std::size_t skip = start > first ? std::size_t(std::min<uint64_t>(frames, start - first)) : 0;
        return ring_.readable() >= frames - skip || eof_.load(std::memory_order_acquire);
    }
    // Any thread: the decoder fills its ring now rather than at its low mark.
    void hurry() { wake_.notify_all(); }

    // Synchronous seek: detaches from `mixer` while the decoder thread moves.
    bool seek(uint64_t frame, Mixer &mixer) EXCLUDES(mutex_);

    // Control side: the change takes effect at the mix's frame `at` (Mixer::next_frame()), or
    // at the next block's first frame if that is already rendered.
    bool set_volume(float value, uint64_t at = 0) { return commands_.push({false, value, 0, at}); }
    bool slide_volume(float value, uint64_t frames, uint64_t at = 0) { return commands_.push({true, value, frames, at}); }

    // The DSP list currently published; writers replace it via `publish_dsp`
    // and delete the returned old list after the mixer is quiescent.
    const DspList *dsp() const { return dsp_.load(); }
    const DspList *publish_dsp(const DspList *list) { return dsp_.exchange(list); }

    std::string tag(int type) const EXCLUDES(mutex_); // any non-output thread

    // Output thread only: adds up to `frames` frames of this stream into `mix`, whose
    // first frame is the mix's frame `first`. `scratch` holds at least `frames` stereo frames.
    // With a `lane`, what it adds is also kept there, frame by frame.
    void render_into(float *mix, float *scratch, std::size_t frames, uint64_t first = 0, QueueLane *lane = nullptr);

    // Output thread, for an output that queues ahead up to the mix's frame `end`.
    uint64_t start_frame() const { return start_frame_.load(std::memory_order_relaxed); }
    uint64_t stop_frame() const { return stop_frame_.load(std::memory_order_relaxed); }
    uint64_t seeks() const { return seeks_.load(std::memory_order_acquire); }
    uint64_t stops() const { return stops_.load(std::memory_order_acquire); }
    // Frames decoded ahead, and whether the source has nothing more to give.
    std::size_t buffered() const { return ring_.readable(); }
    bool source_ended() const { return eof_.load(std::memory_order_acquire); }
    // Takes what `lane` holds of this stream in [from, end) out of `mix`; with `rewind`
    // the stream goes back to where it was at `from` (ring, position and volume).
    void take_back(QueueLane &lane, QueuedMix &mix, uint64_t from, uint64_t end, bool rewind);
    // Volume commands for frames before `end` redo the gains from their frame (not
    // before `floor`) to `end`; returns the first frame changed, `end` if none.
    uint64_t revise_volume(QueueLane &lane, QueuedMix &mix, uint64_t floor, uint64_t end);

private:
    enum class State { Stopped, Playing };
    struct VolumeCommand {
        bool slide;
        float value;
        uint64_t frames;
        uint64_t at; // the mix's frame
    };

    void decode_loop() EXCLUDES(mutex_);
    // Output thread: the next command not yet applied, if any.
    bool next_command();
    void apply_next_command();
    void apply_commands_before(uint64_t frame);
    // Output thread: frames of `lane` this stream added nothing to.
    void keep_silence(QueueLane &lane, uint64_t first, std::size_t frames) const;

    const uint32_t handle_;
    const StreamOptions options_;
    std::function<void(uint32_t, StreamEvent, const StreamTags &)> notify_;

    FrameRing ring_;                                // decoder thread -> output thread
    SpscQueue<VolumeCommand, 64> commands_;         // control side -> output thread
    VolumeRamp volume_;                             // output thread only
    VolumeCommand pending_{};                       // output thread only: popped, waiting for its frame
    bool has_pending_ = false;                      // output thread only
    std::atomic<const DspList *> dsp_;              // written by the control side, read by the output thread

    std::atomic<State> state_{State::Stopped};      // control side and output thread (end of stream)
    std::atomic<uint64_t> start_frame_{0};          // control side, before state_ becomes Playing
    std::atomic<uint64_t> played_from_{0};          // control side, with start_frame_
    std::atomic<uint64_t> stop_frame_{0};           // control side, before state_ becomes Stopped
    std::atomic<uint64_t> ended_at_{0};             // output thread, at an end of its own; play clears
    std::atomic<uint64_t> seeks_{0};                // control side: counts seeks, read by the output thread
    std::atomic<uint64_t> stops_{0};                // control side: counts stops, read by the output thread
    std::atomic<bool> detached_{false};             // control side: the output thread skips the stream
    std::atomic<bool> ended_{false};                // output thread sets, seek clears
    std::atomic<bool> end_notice_{false};           // output thread sets, notification thread clears
    std::atomic<bool> stalled_{false};              // output thread
    std::atomic<bool> eof_{false};                  // decoder thread sets: nothing more will come
    std::atomic<uint64_t> position_{0};             // output thread advances; seek sets while detached
    std::atomic<uint64_t> length_{0};               // decoder thread (end of stream), creation

    // The decoder thread's own: the decoder, and the requests it waits for.
    std::unique_ptr<Decoder> decoder_;
    const std::string icy_headers_;                 // the response's, set at creation
    mutable Mutex mutex_;                           // never taken by the output thread
    std::condition_variable wake_;
    mutable std::condition_variable filled_;        // the decoder thread wrote into the ring
    mutable int fill_waiters_ GUARDED_BY(mutex_) = 0; // in wait_buffered: worth signalling
    bool stop_ GUARDED_BY(mutex_) = false;
    bool seek_requested_ GUARDED_BY(mutex_) = false;
    bool seek_ok_ GUARDED_BY(mutex_) = false;
    uint64_t seek_target_ GUARDED_BY(mutex_) = 0;
    std::string icy_metadata_ GUARDED_BY(mutex_);   // a copy for readers on other threads

    std::thread thread_;
};

} // namespace ondelys::audio
