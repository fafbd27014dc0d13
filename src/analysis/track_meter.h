// A track's measure from its frames (44.1 kHz stereo float, as the engine decodes): EBU R128
// loudness, range and true peak with libebur128, and where its sound starts and ends.
//
// The start and end are found on the loudness relative to the track's own, not on a fixed
// sample peak, so a quiet master and a loud one are cut alike, and a noise floor (tape hiss,
// a crowd) under the sound does not count as sound:
// - the first 400 ms block (momentary loudness, 100 ms apart) above the start threshold,
//   then within it the first 10 ms above it, is the start of sound;
// - the last block above the end threshold, then within it the last 10 ms above it, its end;
// - start threshold: integrated − 34 LU; end threshold: integrated − 42 LU (a fade's tail
//   counts as sound); both raised to 6 LU over the noise floor when there is one: the
//   quietest second that sounds all through (every block above −70 LUFS), by its loudest
//   block, when it lies 28 LU or more under the integrated loudness (a quieter part of the
//   music than that, a second long, reads as a floor: the price of seeing hiss);
// - cold start: the first 200 ms of sound within 10 LU of the integrated loudness;
// - fades out: the last block within 7 LU of the integrated loudness ends 1.5 s or more
//   before the end of sound.
#pragma once

#include "audio/track_marks.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace analysis {

struct MeterThresholds {
    static constexpr double kStartBelow = 34;     // LU under the integrated loudness
    static constexpr double kEndBelow = 42;
    static constexpr double kOverFloor = 6;       // LU over the noise floor
    static constexpr double kFloorBelow = 28;     // a floor lies at least this far under I
    static constexpr double kColdWithin = 10;     // LU: the first 200 ms as loud as this
    static constexpr double kLoudWithin = 7;      // LU: what still counts as the body of the track
    static constexpr double kFadeSeconds = 1.5;   // the body ends this long before the sound: a fade
};

class TrackMeter {
public:
    TrackMeter();
    ~TrackMeter();
    TrackMeter(const TrackMeter &) = delete;
    TrackMeter &operator=(const TrackMeter &) = delete;

    // Interleaved stereo frames, in order.
    void add(const float *samples, std::size_t frames);
    // None when the meter could not be made or the track holds no sound at all.
    std::optional<TrackMarks> finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The same for a whole buffer at once (the table tests).
std::optional<TrackMarks> MeasureFrames(const std::vector<float> &samples);

}  // namespace analysis
