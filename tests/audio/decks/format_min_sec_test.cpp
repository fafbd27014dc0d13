/*
 * Checks FormatMinSec against a table of seconds and expected texts, printing the input on a
 * mismatch.
 */
#include "audio/format_min_sec.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(FormatMinSec, WholeMinutesAndSecondsTruncated) {
    // Minutes run on past 59 with no hours: 6005.5 gives 100:05. Negative and NaN inputs must give
    // 00:00.
    const struct {
        double seconds;
        const char *text;
    } cases[] = {{0, "00:00"},       {0.99, "00:00"},      {65.9, "01:05"},      {59.999, "00:59"},
                 {3599, "59:59"},    {6000, "100:00"},     {6005.5, "100:05"},   {36000, "600:00"},
                 {-3, "00:00"},      {std::nan(""), "00:00"}};
    for (const auto &c : cases)
        EXPECT_EQ(FormatMinSec(c.seconds).toStdString(), c.text) << c.seconds;
}
