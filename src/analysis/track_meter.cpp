#include "analysis/track_meter.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace analysis {

namespace {

constexpr unsigned kRate = 44100;
constexpr std::size_t kChunk = kRate / 100;  // 10 ms: the fine envelope
constexpr std::size_t kHop = kRate / 10;     // 100 ms between momentary blocks
constexpr std::size_t kChunksPerHop = kHop / kChunk;
constexpr std::size_t kChunksPerBlock = 4 * kChunksPerHop;  // a momentary block is 400 ms
constexpr double kSilent = -70;  // LUFS: the absolute gate of EBU R128
constexpr double kNone = -std::numeric_limits<double>::infinity();

double ToDb(double meanSquare) { return meanSquare > 0 ? -0.691 + 10 * std::log10(meanSquare) : kNone; }

}  // namespace

struct TrackMeter::State {
    ebur128_state *meter = nullptr;
    // Mean square of both channels summed, each 10 ms (unweighted: only for placing an edge
    // inside the block that found it).
    std::vector<float> chunks;
    // Momentary loudness of the block ending at each 100 ms.
    std::vector<float> blocks;
    double chunkSum = 0;
    std::size_t chunkFill = 0;
    std::size_t hopFill = 0;
};

TrackMeter::TrackMeter() : state_(std::make_unique<State>()) {
    state_->meter = ebur128_init(2, kRate, EBUR128_MODE_M | EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
    state_->chunks.reserve(60000);
    state_->blocks.reserve(6000);
}

TrackMeter::~TrackMeter() {
    if (state_->meter)
        ebur128_destroy(&state_->meter);
}

void TrackMeter::add(const float *samples, std::size_t frames) {
    State &s = *state_;
    if (!s.meter)
        return;
    while (frames > 0) {
        // Up to the next 100 ms boundary, so the momentary loudness is read on it.
        const std::size_t n = std::min(frames, kHop - s.hopFill);
        ebur128_add_frames_float(s.meter, samples, n);
        for (std::size_t i = 0; i < n; ++i) {
            const double l = samples[2 * i], r = samples[2 * i + 1];
            s.chunkSum += l * l + r * r;
            if (++s.chunkFill == kChunk) {
                s.chunks.push_back(float(s.chunkSum / kChunk));
                s.chunkSum = 0;
                s.chunkFill = 0;
            }
        }
        s.hopFill += n;
        if (s.hopFill == kHop) {
            double momentary = kNone;
            ebur128_loudness_momentary(s.meter, &momentary);
            s.blocks.push_back(float(momentary));
            s.hopFill = 0;
        }
        samples += 2 * n;
        frames -= n;
    }
}

std::optional<TrackMarks> TrackMeter::finish() {
    State &s = *state_;
    if (!s.meter)
        return std::nullopt;
    TrackMarks m;
    double integrated = kNone, range = 0;
    if (ebur128_loudness_global(s.meter, &integrated) != EBUR128_SUCCESS || !std::isfinite(integrated) ||
        integrated < kSilent)
        return std::nullopt;
    ebur128_loudness_range(s.meter, &range);
    double peak = 0;
    for (unsigned c = 0; c < 2; ++c) {
        double p = 0;
        ebur128_true_peak(s.meter, c, &p);
        peak = std::max(peak, p);
    }
    m.loudness = integrated;
    m.range = std::isfinite(range) ? range : 0;
    m.truePeak = peak > 0 ? 20 * std::log10(peak) : kSilent;

    // The noise floor: the quietest second that sounds all through (each of its blocks
    // above the absolute gate), by its loudest block. One well under the music only.
    double floor = kNone;
    constexpr std::size_t kRun = 10;
    for (std::size_t k = 0; k + kRun <= s.blocks.size(); ++k) {
        const auto run = s.blocks.begin() + std::ptrdiff_t(k);
        if (*std::min_element(run, run + kRun) <= kSilent)
            continue;
        const double loudest = *std::max_element(run, run + kRun);
        floor = std::isfinite(floor) ? std::min(floor, loudest) : loudest;
    }
    const double raised = floor <= integrated - MeterThresholds::kFloorBelow ? floor + MeterThresholds::kOverFloor : kNone;
    const double startAt = std::max(integrated - MeterThresholds::kStartBelow, raised);
    const double endAt = std::max(integrated - MeterThresholds::kEndBelow, raised);

    const auto chunkDb = [&](std::size_t c) { return c < s.chunks.size() ? ToDb(s.chunks[c]) : kNone; };
    const std::size_t blockCount = s.blocks.size();
    // Block k ends at chunk (k + 1) * kChunksPerHop and covers the 400 ms before.
    const auto blockFirstChunk = [&](std::size_t k) {
        const std::size_t end = (k + 1) * kChunksPerHop;
        return end > kChunksPerBlock ? end - kChunksPerBlock : 0;
    };
    std::size_t first = blockCount, last = blockCount;
    for (std::size_t k = 0; k < blockCount && first == blockCount; ++k)
        if (s.blocks[k] > startAt)
            first = k;
    for (std::size_t k = blockCount; k-- > 0 && last == blockCount;)
        if (s.blocks[k] > endAt)
            last = k;
    const double chunkSeconds = double(kChunk) / kRate;
    if (first == blockCount) {
        m.soundStart = 0;
        m.soundEnd = double(s.chunks.size()) * chunkSeconds;
    } else {
        std::size_t c = blockFirstChunk(first);
        const std::size_t blockEnd = (first + 1) * kChunksPerHop;
        while (c < blockEnd && !(chunkDb(c) > startAt))
            ++c;
        m.soundStart = double(c < blockEnd ? c : blockFirstChunk(first)) * chunkSeconds;
        const std::size_t lastEnd = std::min((last + 1) * kChunksPerHop, s.chunks.size());
        // The weighting filter rings on after an abrupt end (down to some 37 LU under it
        // for 400 ms): a last block of silence alone is looked through, one block back.
        const std::size_t floorChunk = blockFirstChunk(last) > kChunksPerBlock ? blockFirstChunk(last) - kChunksPerBlock : 0;
        std::size_t e = lastEnd;
        while (e > floorChunk && !(chunkDb(e - 1) > endAt))
            --e;
        m.soundEnd = double(e > floorChunk ? e : lastEnd) * chunkSeconds;
        // The tail after the last hop (under 100 ms) has no block of its own.
        if (last + 1 == blockCount)
            for (std::size_t t = lastEnd; t < s.chunks.size(); ++t)
                if (chunkDb(t) > endAt)
                    m.soundEnd = double(t + 1) * chunkSeconds;
    }
    m.soundEnd = std::max(m.soundEnd, m.soundStart);

    // How it begins: the first 200 ms of sound, energy-averaged.
    const std::size_t startChunk = std::size_t(std::lround(m.soundStart / chunkSeconds));
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t c = startChunk; c < startChunk + 20 && c < s.chunks.size(); ++c, ++count)
        sum += s.chunks[c];
    m.coldStart = count > 0 && ToDb(sum / double(count)) >= integrated - MeterThresholds::kColdWithin;

    // How it ends: where its body (within 7 LU of its loudness) last sounds.
    double bodyEnd = 0;
    for (std::size_t k = blockCount; k-- > 0;)
        if (s.blocks[k] > integrated - MeterThresholds::kLoudWithin) {
            bodyEnd = double((k + 1) * kChunksPerHop) * chunkSeconds;
            break;
        }
    m.fadesOut = m.soundEnd - bodyEnd >= MeterThresholds::kFadeSeconds;
    return m;
}

std::optional<TrackMarks> MeasureFrames(const std::vector<float> &samples) {
    TrackMeter meter;
    meter.add(samples.data(), samples.size() / 2);
    return meter.finish();
}

}  // namespace analysis
