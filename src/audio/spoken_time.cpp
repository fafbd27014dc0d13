/*
 * Turns seconds into French words by splitting them into hours, minutes and seconds and dropping
 * the units that are zero. SpokenTime says the seconds bare after minutes alone, while
 * SpokenDuration names every unit.
 */
#include "audio/spoken_time.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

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
        // After hours the seconds keep their unit: 3605 gives "1 heure 5 secondes", where a bare 5
        // would be heard as minutes.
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

QString SpokenDuration(double seconds) {
    // Tested first, since NaN fails both comparisons below and would be said as "0 seconde".
    if (!std::isfinite(seconds))
        return QStringLiteral("durée inconnue");
    if (seconds > 0 && seconds < 1)
        return QStringLiteral("moins d'une seconde");
    // Capped far beyond any track, so the conversion stays defined.
    const long long whole = seconds > 0 ? (long long)std::min(seconds, 1e15) : 0;
    QStringList parts;
    if (whole >= 3600)
        parts << Count(whole / 3600, "heure");
    if (whole / 60 % 60 > 0)
        parts << Count(whole / 60 % 60, "minute");
    // Zero seconds are said only when the whole is 0, which would otherwise leave the text empty.
    if (whole % 60 > 0 || whole == 0)
        parts << Count(whole % 60, "seconde");
    return parts.join(QLatin1Char(' '));
}
