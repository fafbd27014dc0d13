/*
 * Formats seconds as minutes and seconds, for a string or straight into a byte buffer.
 */
#include "library/duration_text.h"

#include <cstdio>

QString FormatDuration(int seconds) {
    if (seconds < 0)
        seconds = 0;
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString DurationCell(int seconds) {
    return seconds < 0 ? QString() : FormatDuration(seconds);
}

int DurationCellBytes(int seconds, char *text) {
    if (seconds < 0)
        return 0;
    // The modulo keeps seven minute digits, so ten characters and the zero fit 16.
    return std::snprintf(text, 16, "%02d:%02d", seconds / 60 % 10000000, seconds % 60);
}
