// The part of a device's mix queued on the sound server and not heard yet, and what
// each stream added to it, frame by frame. A start adds the new stream's frames to it,
// a stop takes the stream's own frames back out and a volume change redoes its gains,
// without rewinding the other streams' decoders or DSP routines.
// All of it belongs to the output thread once the output runs; sized on the control side.
#pragma once

#include "volume_ramp.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ondelys::audio {

// The most a queue holds (~0.46 s): the sound server's buffer and the slack of a rewrite.
constexpr std::size_t kQueueFrames = 20480;

// Interleaved stereo frames indexed by the mix's frame, modulo its size.
struct QueuedMix {
    std::vector<float> samples;
    std::size_t frames() const { return samples.size() / 2; }
    float *at(uint64_t frame) { return samples.data() + (frame % frames()) * 2; }
};

struct QueueLane {
    struct Frame {
        float left = 0.0f, right = 0.0f; // after the DSP routines, before the volume
        float current = 0.0f, target = 0.0f; // the volume before this frame
        uint32_t remaining = 0;
        uint32_t read = 0;                   // 1: the frame came from the stream's ring

        VolumeRamp ramp() const { return {current, target, remaining}; }
        void keep(const VolumeRamp &r)
        {
            current = r.current;
            target = r.target;
            remaining = uint32_t(r.remaining);
        }
    };

    std::vector<Frame> history; // indexed by the mix's frame, modulo its size
    const void *stream = nullptr; // whose history it is
    bool sounding = false;      // the stream played at the queue's end
    bool tail = false;          // it ended by itself, its last frames still queued
    uint64_t stops = 0;         // the stream's stop count the history follows
    uint64_t first = 0;         // the first frame of the history that is this stream's
    uint64_t last_command = 0;  // the frame its last volume command took effect at
    uint64_t seeks = 0;         // the stream's seek count the history follows

    Frame &at(uint64_t frame) { return history[frame % history.size()]; }

    // Takes what it added in [from, end) out of `mix`; returns how many frames it had there.
    std::size_t take_out(QueuedMix &mix, uint64_t from, uint64_t end)
    {
        std::size_t taken = 0;
        for (uint64_t frame = std::max(from, first); frame < end; ++frame) {
            Frame &f = at(frame);
            if (!f.read) continue;
            const float gain = f.ramp().next();
            float *out = mix.at(frame);
            out[0] -= f.left * gain;
            out[1] -= f.right * gain;
            f.read = 0;
            ++taken;
        }
        return taken;
    }
};

} // namespace ondelys::audio
