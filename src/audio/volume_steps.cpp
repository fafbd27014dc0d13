/*
 * Keeps volumes within 0 to 1 and words them as whole percentages.
 */
#include "audio/volume_steps.h"

#include <algorithm>
#include <cmath>

float AudibleVolume(float volume) { return std::isnan(volume) ? 1.0f : std::clamp(volume, 0.0f, 1.0f); }

float StepVolume(float volume, float step) {
    const float stepped = volume + step;
    // NaN fails both comparisons, so it ends at 0.
    return stepped > 1.0f ? 1.0f : stepped >= 0.0f ? stepped : 0.0f;
}

QString VolumePercent(float volume) {
    return QString::number(std::lround(AudibleVolume(volume) * 100.0f)) + QStringLiteral(" %");
}
