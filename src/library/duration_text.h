// Track lengths as the library stores and shows them.
#pragma once

#include <QString>

// Minutes and seconds, each at least two digits: 187 -> "03:07", 6005 -> "100:05".
// Negative lengths give "00:00".
QString FormatDuration(int seconds);
