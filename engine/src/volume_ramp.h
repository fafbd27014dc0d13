// Volume and its linear slide, owned by the output thread.
#pragma once

#include <cstdint>

namespace ondelys::audio {

struct VolumeRamp {
    float current = 1.0f;
    float target = 1.0f;
    uint64_t remaining = 0; // frames left in the slide

    // A set during a slide retargets the slide over its remaining time, so a
    // fade-in ends at the volume set meanwhile instead of jumping to it.
    void set(float value)
    {
        target = value;
        if (remaining == 0) current = value;
    }

    void slide(float value, uint64_t frames)
    {
        target = value;
        remaining = frames;
        if (frames == 0) current = value;
    }

    // No slide in progress: next() returns `current` until a command changes it.
    bool steady() const { return remaining == 0; }

    // Gain for the next frame: each step covers an equal share of what is
    // left, which is a straight line that bends only when retargeted.
    float next()
    {
        if (remaining > 0) {
            current += (target - current) / static_cast<float>(remaining);
            --remaining;
            if (remaining == 0) current = target;
        }
        return current;
    }
};

} // namespace ondelys::audio
