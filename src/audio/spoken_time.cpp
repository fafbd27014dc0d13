#include "audio/spoken_time.h"

namespace {

QString Count(long long n, const char *unit) {
    // French keeps 0 and 1 singular.
    return QString::number(n) + QLatin1Char(' ') + QLatin1String(unit) + (n > 1 ? QStringLiteral("s") : QString());
}

}  // namespace

QString SpokenTime(long long seconds) {
    if (seconds < 0)
        seconds = 0;
    const long long hours = seconds / 3600;
    const long long minutes = seconds / 60 % 60;
    const long long rest = seconds % 60;
    if (hours > 0) {
        QString text = Count(hours, "heure");
        if (minutes > 0)
            text += QLatin1Char(' ') + Count(minutes, "minute");
        if (rest > 0)
            text += QLatin1Char(' ') + Count(rest, "seconde");
        return text;
    }
    if (minutes > 0) {
        // "1 minute 20": the seconds are said bare after the minutes, as people say them.
        QString text = Count(minutes, "minute");
        if (rest > 0)
            text += QLatin1Char(' ') + QString::number(rest);
        return text;
    }
    return Count(rest, "seconde");
}
