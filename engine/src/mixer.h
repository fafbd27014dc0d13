// A device's mix: the streams created on it, summed by the output thread.
// Renderable without any device, frame by frame, for tests.
#pragma once

#include "queue_lane.h"
#include "stream.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ondelys::audio {

class Mixer {
public:
    static constexpr std::size_t kMaxStreams = 256;
    static constexpr std::size_t kMaxBlock = 4096; // frames mixed per pass

    Mixer();

    // Before the output starts: it renders long blocks whenever the card asks, ahead of
    // what is heard. Between two blocks the mix's clock then runs on with the steady
    // clock, so positions move smoothly, whatever the block size. Without it (an output
    // that renders at once when woken) the clock stands at the next frame to render.
    void follow_clock() { clocked_ = true; }
    // Before the output starts, instead: the output keeps what it renders queued on the
    // sound server, up to kQueueFrames ahead of what is heard, and rewrites the part not
    // heard yet from `lead` frames after what is heard, so a start, a stop or a volume
    // change is heard at once. Allocates the queue.
    void queue_ahead(uint64_t lead);
    // Output thread, with a queue: the lead from here on, for an output whose distance from
    // what is heard to what it may still rewrite changes as it plays.
    void set_lead(uint64_t lead) { lead_.store(lead, std::memory_order_relaxed); }

    // Control side (one thread at a time). False when full. Allocates a stream's lane
    // the first time its slot is used by a mix that queues ahead.
    bool attach(Stream *stream);
    // Control side: after it returns the output thread no longer sees `stream`.
    void detach(Stream *stream);
    // Control side: returns once any render running at the call has finished.
    void quiesce() const;

    // Control side: the mix's frame at this moment, never earlier than the next frame
    // to render nor than a frame handed out before.
    uint64_t now();
    // Control side: the first frame not rendered yet, where a start or volume command
    // given now takes effect: the earliest that can still be heard.
    uint64_t next_frame() const;
    // Control side: `stream`'s position at now().
    uint64_t position(const Stream &stream);
    // Control side: whether `stream`, ended by itself, is still being heard (its end queued).
    bool still_heard(const Stream &stream) const;
    // Control side: the mix's frame where `stream`, playing on, reaches its frame
    // `frame`; next_frame() when it is there already or does not play.
    uint64_t frame_reaching(const Stream &stream, uint64_t frame);

    // Control side, after commands: asks the output thread for a pass that sees them.
    void ask_revision() { revision_asks_.fetch_add(1); }
    // Control side: returns once the output thread has brought its queue in line with
    // the revisions asked before the call (at most `timeout`); at once without a queue.
    void settle(std::chrono::milliseconds timeout) const;
    // Output thread: a revision was asked since the last pass began. libpulse's loop empties
    // its wake-up pipe as it prepares, so a wake given just before would be lost.
    bool revision_asked() const { return revision_asks_.load() != asks_seen_; }

    // Output thread only: writes `frames` interleaved stereo frames; never
    // allocates, locks or waits. With a queue they are also appended to it.
    void render(float *out, std::size_t frames);

    // Output thread only, with a queue. `heard`: the frame being heard now; `running`:
    // whether it moves on (false while the output is corked). Brings the part of the queue
    // from `lead` after it in line with starts, stops, seeks, frees and volume commands;
    // returns the first frame changed, end() when none. Never allocates, locks or waits.
    uint64_t revise(uint64_t heard, bool running);
    // Output thread only: the frame after the last one rendered.
    uint64_t end() const { return rendered_; }
    // Output thread only: the queued frames from `frame`, as many as lie in one piece
    // up to `until` (`count` is set).
    const float *queued(uint64_t frame, uint64_t until, std::size_t &count);
    // Output thread only: a stream plays (or waits for its frame), or one's sound is being
    // taken back: the output must run.
    bool wanted();
    // The rendering thread of a stepped clock, which may wait: whether the next render of
    // `frames` finds what it takes from every playing stream decoded (or its end). The
    // decoders of those that lack some are told to fill up now.
    bool decoded_for(std::size_t frames);

private:
    struct Edge {
        uint64_t frame;  // frames rendered so far
        int64_t at_ns;   // steady clock when the last block was asked for
    };
    // Control side: reads `read()` consistently with one finished render.
    template <typename Read>
    auto between_renders(Read read) const;
    struct Heard {
        uint64_t frame;  // being heard when the output thread last looked
        int64_t at_ns;   // then; 0: the output stands still
    };
    struct Seen {
        Edge edge;
        Stream::Progress progress;
        Heard heard;
    };
    // Control side: the edge with `stream`'s progress, as one render left them.
    Seen seen(const Stream &stream) const;
    uint64_t clock_at(const Edge &edge);
    // Control side, with a queue: the frame heard now, and the first one still to change.
    uint64_t heard_now(const Seen &seen) const;
    uint64_t floor_at(const Seen &seen) const;
    Seen seen_mix() const;
    // Output thread: `lane` follows `stream` from here.
    static void adopt(QueueLane &lane, const Stream &stream);

    // A card that stops asking (lost, suspended) holds the clock at most this far ahead
    // of what was rendered, so commands given meanwhile are not put off for long.
    static constexpr uint64_t kMaxLead = 22050;

    std::array<std::atomic<Stream *>, kMaxStreams> slots_{};
    // Odd while a render runs; lets the control side know when the output
    // thread is past a change without the output thread ever taking a lock,
    // and read the edge with the streams' positions as one render left them.
    std::atomic<uint64_t> epoch_{0};
    std::vector<float> scratch_; // output thread only, sized once
    uint64_t rendered_ = 0;      // output thread only
    std::atomic<uint64_t> edge_frame_{0};
    std::atomic<int64_t> edge_at_ns_{0};
    bool clocked_ = false;       // set before the output starts
    uint64_t handed_out_ = 0;    // control side: the latest now()

    // With a queue (set before the output starts): the lanes and the queued mix belong to
    // the output thread; `busy_` tells the control side which lanes still hold sound.
    bool queued_ = false;
    std::atomic<uint64_t> lead_{0};
    std::array<QueueLane, kMaxStreams> lanes_{};
    std::array<std::atomic<bool>, kMaxStreams> busy_{};
    QueuedMix queue_;
    std::vector<float> start_scratch_;
    std::atomic<uint64_t> heard_frame_{0};
    std::atomic<int64_t> heard_at_ns_{0};
    std::atomic<uint64_t> revision_asks_{0};    // control side counts its asks
    uint64_t asks_seen_ = 0;                     // output thread: the asks its last pass began with
    std::atomic<uint64_t> asks_answered_{0};     // the asks the last finished pass saw
};

} // namespace ondelys::audio
