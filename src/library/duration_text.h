// Track lengths as the library stores and shows them.
#pragma once

#include <QString>

// Minutes and seconds, each at least two digits: 187 -> "03:07", 6005 -> "100:05".
// Negative lengths give "00:00".
QString FormatDuration(int seconds);
// What a list's duration cell shows: FormatDuration, or nothing for an unknown (-1) length.
QString DurationCell(int seconds);
// The same in UTF-8 into `text` (16 bytes or more); gives its size.
int DurationCellBytes(int seconds, char *text);
