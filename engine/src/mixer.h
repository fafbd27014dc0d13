// A device's mix: the streams created on it, summed by the output thread.
// Renderable without any device, frame by frame, for tests.
#pragma once

#include "stream.h"

#include <array>
#include <atomic>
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

    // Control side (one thread at a time). False when full.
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
    // Control side: the mix's frame where `stream`, playing on, reaches its frame
    // `frame`; next_frame() when it is there already or does not play.
    uint64_t frame_reaching(const Stream &stream, uint64_t frame);

    // Output thread only: writes `frames` interleaved stereo frames; never
    // allocates, locks or waits.
    void render(float *out, std::size_t frames);

private:
    struct Edge {
        uint64_t frame;  // frames rendered so far
        int64_t at_ns;   // steady clock when the last block was asked for
    };
    // Control side: reads `read()` consistently with one finished render.
    template <typename Read>
    auto between_renders(Read read) const;
    struct Seen {
        Edge edge;
        Stream::Progress progress;
    };
    // Control side: the edge with `stream`'s progress, as one render left them.
    Seen seen(const Stream &stream) const;
    uint64_t clock_at(const Edge &edge);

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
};

} // namespace ondelys::audio
