/*
 * Checks that stepping a volume ends between 0 and 1 even from an out-of-range, infinite or NaN
 * start, and that the percentage text agrees.
 */
#include "audio/volume_steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(VolumeSteps, StepsStayWithinTheBoundsWhateverTheSettingsHeld) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const struct {
        // The bound applies after the step: 3.0 with -0.05 gives 2.95, hence 1.0, not 0.95.
        float volume, step, stepped;
        const char *spoken;
    } cases[] = {{0.5f, 0.05f, 0.55f, "55 %"},  {1.0f, 0.05f, 1.0f, "100 %"},  {0.0f, -0.05f, 0.0f, "0 %"},
                 {3.0f, -0.05f, 1.0f, "100 %"}, {kInf, -0.05f, 1.0f, "100 %"}, {-kInf, 0.05f, 0.0f, "0 %"},
                 {std::nanf(""), 0.05f, 0.0f, "0 %"}};
    for (const auto &c : cases) {
        EXPECT_FLOAT_EQ(StepVolume(c.volume, c.step), c.stepped) << c.volume << " " << c.step;
        EXPECT_EQ(VolumePercent(StepVolume(c.volume, c.step)).toStdString(), c.spoken);
    }
    // The engine refuses a volume that is not a number, so the stream is heard at full.
    EXPECT_EQ(AudibleVolume(std::nanf("")), 1.0f);
    // Unlike NaN, minus infinity is heard as silence.
    EXPECT_EQ(AudibleVolume(-kInf), 0.0f);
}
