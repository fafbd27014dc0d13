#include "audio/format_min_sec.h"

#include "library/duration_text.h"

#include <climits>

QString FormatMinSec(double seconds) {
    // The library writes its durations the same way; only the truncation is ours.
    if (!(seconds > 0))
        return FormatDuration(0);
    return FormatDuration(seconds >= INT_MAX ? INT_MAX : int(seconds));
}
