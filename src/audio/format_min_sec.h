// The clock texts of the time display.
#pragma once

#include <QString>

// Whole minutes, ":", seconds, each at least two digits, truncated toward zero:
// 65.9 -> "01:05", 6000 -> "100:00". Negative and NaN read as 0.
QString FormatMinSec(double seconds);
