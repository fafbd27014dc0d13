// The three effects as their description reads, one frame at a time, written apart from the
// product's routines so the tests can compare the two on any signal.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace ref {

struct Frame {
    float left = 0.0f;
    float right = 0.0f;
};

// `frames` interleaved stereo frames, two tones apart in pitch and level, neither zero at frame 0.
inline std::vector<float> Tones(std::size_t frames) {
    std::vector<float> out(frames * 2);
    for (std::size_t n = 0; n < frames; ++n) {
        out[2 * n] = float(0.5 * std::cos(2 * M_PI * 440.0 * double(n) / 44100.0));
        out[2 * n + 1] = float(0.3 * std::cos(2 * M_PI * 660.0 * double(n) / 44100.0));
    }
    return out;
}

struct Rotation {
    float phase = 0.0f;
    float speed = 0.0f;

    // One block: the phase wraps once, after its last frame.
    void Block(float *x, std::size_t frames) {
        for (std::size_t n = 0; n < frames; ++n) {
            x[2 * n] = float(x[2 * n] * std::fabs(std::sin(double(phase))));
            x[2 * n + 1] = float(x[2 * n + 1] * std::fabs(std::cos(double(phase))));
            phase = phase + speed;
        }
        if (phase > 6.2831855f)
            phase = phase - 6.2831855f;
    }
};

struct Echo {
    std::vector<Frame> buffer = std::vector<Frame>(1200);
    int index = 0;
    float level = 0.5f;

    void Block(float *x, std::size_t frames) {
        for (std::size_t n = 0; n < frames; ++n) {
            const Frame e = buffer[index];
            const float l = float(x[2 * n] + (e.right / 2.0) * level);
            const float r = float(x[2 * n + 1] + (e.left / 2.0) * level);
            buffer[index] = {l, r};
            x[2 * n] = l;
            x[2 * n + 1] = r;
            index = (index + 1) % 1200;
        }
    }
};

struct Flanger {
    std::vector<Frame> buffer = std::vector<Frame>(350);
    int write = 0;
    float delay = 175.0f;
    float step = 0.002f;
    float lowest = 175.0f, highest = 175.0f;  // where the sweep went

    void Block(float *x, std::size_t frames) {
        for (std::size_t n = 0; n < frames; ++n) {
            const int k = int(std::trunc(delay));
            const int i0 = (write + k) % 350;
            const int i1 = (i0 + 1) % 350;
            const float f = delay - float(k);
            const float l = x[2 * n], r = x[2 * n + 1];
            const float outL = float((l + buffer[i0].left * (1 - f) + buffer[i1].left * f) * 0.7);
            buffer[write].left = l;
            x[2 * n] = outL;
            const float outR = float((r + buffer[i0].right * (1 - f) + buffer[i1].right * f) * 0.7);
            buffer[write].right = r;
            x[2 * n + 1] = outR;
            write = (write + 1) % 350;
            delay = delay + step;
            if (delay < 0.0f || delay > 349.0f) {
                step = -step;
                delay = delay + step;
            }
            lowest = std::min(lowest, delay);
            highest = std::max(highest, delay);
        }
    }
};

// The largest difference between two sample runs of the same length.
inline double MaxDiff(const float *a, const float *b, std::size_t n) {
    double worst = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        worst = std::max(worst, std::fabs(double(a[i]) - double(b[i])));
    return worst;
}

}  // namespace ref
