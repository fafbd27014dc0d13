/*
 * Checks that a count of seconds becomes minutes and seconds: 187 gives 03:07, minutes may pass
 * 99, negatives give 00:00.
 */
#include "library/duration_text.h"

#include <gtest/gtest.h>

TEST(DurationText, MinutesAndSecondsTwoDigitsAtLeast) {
    const struct {
        int seconds;
        const char *text;
    } cases[] = {
        {0, "00:00"}, {7, "00:07"}, {60, "01:00"}, {187, "03:07"}, {5999, "99:59"}, {6005, "100:05"}, {-3, "00:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatDuration(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}
