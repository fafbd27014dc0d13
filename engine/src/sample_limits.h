// What a decoded sample may be. A damaged float file can hold NaN, infinities or absurd
// values: they would poison the effects' feedback buffers and the sum of the mix for good.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace ondelys::audio {

// Far above any real signal (+48 dB over full scale), far below a float's overflow
// when the mixer sums every stream.
inline constexpr float kLoudestSample = 256.0f;

// NaN and infinities become silence; the rest is held within ±kLoudestSample. Every
// decoded sample goes through here, so four at a time.
inline void limit_samples(float *s, std::size_t n)
{
    using Vec = float __attribute__((vector_size(16)));
    constexpr float k = kLoudestSample;
    const Vec hi = {k, k, k, k}, lo = -hi, big = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX}, zero = {};
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        Vec v;
        std::memcpy(&v, s + i, sizeof v);
        const auto finite = (v >= -big) & (v <= big); // false for NaN and both infinities
        v = v < lo ? lo : v;
        v = v > hi ? hi : v;
        v = finite ? v : zero;
        std::memcpy(s + i, &v, sizeof v);
    }
    for (; i < n; ++i) s[i] = std::isfinite(s[i]) ? std::clamp(s[i], -k, k) : 0.0f;
}

} // namespace ondelys::audio
