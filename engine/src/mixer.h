// A device's mix: the streams created on it, summed by the output thread.
// Renderable without any device, frame by frame, for tests.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ondelys::audio {

class Stream;

class Mixer {
public:
    static constexpr std::size_t kMaxStreams = 256;
    static constexpr std::size_t kMaxBlock = 4096; // frames mixed per pass

    Mixer();

    // Control side (one thread at a time). False when full.
    bool attach(Stream *stream);
    // Control side: after it returns the output thread no longer sees `stream`.
    void detach(Stream *stream);
    // Control side: returns once any render running at the call has finished.
    void quiesce() const;

    // Output thread only: writes `frames` interleaved stereo frames; never
    // allocates, locks or waits.
    void render(float *out, std::size_t frames);

private:
    std::array<std::atomic<Stream *>, kMaxStreams> slots_{};
    // Odd while a render runs; lets the control side know when the output
    // thread is past a change without the output thread ever taking a lock.
    std::atomic<uint64_t> epoch_{0};
    std::vector<float> scratch_; // output thread only, sized once
};

} // namespace ondelys::audio
