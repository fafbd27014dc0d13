/*
 * Builds the French sentences spoken for the decks, the queue and the radio, and the sums behind
 * them, from values the caller hands in. Nothing here keeps state or reads a clock, so the
 * functions can be called in any order. Lengths of time go through SpokenDuration and times of day
 * through SpokenClockTime. No playing track, an empty queue or no station each gets a sentence of
 * its own.
 */
#include "ui/decks/spoken_answers.h"

#include "audio/spoken_time.h"

#include <cmath>

namespace {

// "mm:ss" (minutes may run past 99); anything else counts as nothing.
double DurationSeconds(const QString &text) {
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 2)
        return 0;
    bool minutesOk = false, secondsOk = false;
    const int minutes = parts[0].toInt(&minutesOk);
    const int seconds = parts[1].toInt(&secondsOk);
    // A double product, so that large minutes cannot overflow: "100:05" gives 6005.
    return minutesOk && secondsOk && minutes >= 0 && seconds >= 0 ? minutes * 60.0 + seconds : 0;
}

}  // namespace

QString SpokenClockTime(QTime time) {
    const QString hours = QString::number(time.hour()) + QStringLiteral(" h");
    if (time.minute() == 0)
        return hours;
    return hours + QLatin1Char(' ') + QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0'));
}

QString ClockAnswer(QTime now) {
    // Seconds count too: 14:55:00 is 3300 into the hour and leaves 300, while 15:00:30 is no
    // longer "pile" and leaves 3570.
    const int intoHour = now.minute() * 60 + now.second();
    if (intoHour == 0)
        return SpokenClockTime(now) + QStringLiteral(" pile");
    return SpokenClockTime(now) + QStringLiteral(", l'heure pile dans ") + SpokenDuration(3600 - intoHour);
}

QString MainRemainingAnswer(const std::optional<DeckTimes> &times, bool full, bool paused) {
    if (!times)
        return QStringLiteral("Aucune lecture");
    QString text = (paused ? QStringLiteral("En pause, reste ") : QStringLiteral("Reste ")) +
                   SpokenDuration(times->length - times->position);
    if (full)
        text += QStringLiteral(", écoulé ") + SpokenDuration(times->position) + QStringLiteral(", durée totale ") +
                SpokenDuration(times->length);
    return text;
}

QString CueAnswer(const std::optional<DeckTimes> &times, const QString &track) {
    if (!times)
        return QStringLiteral("Préécoute : aucune lecture");
    return QStringLiteral("Préécoute : reste ") + SpokenDuration(times->length - times->position) +
           QStringLiteral(", ") + track;
}

QString NowAndNextAnswer(const QString &playing, const NextEntry &next, bool paused) {
    QString text = playing.isEmpty() ? QStringLiteral("Aucune lecture")
                                     : (paused ? QStringLiteral("En pause : ") : QStringLiteral("En cours : ")) + playing;
    // Without a next track, its album, start and way of starting are not looked at.
    if (next.track.isEmpty())
        return text + QStringLiteral(". Aucun morceau ensuite");
    text += QStringLiteral(". Ensuite : ") + next.track;
    if (!next.album.isEmpty())
        text += QStringLiteral(", album ") + next.album;
    if (next.startAt)
        text += QStringLiteral(", à ") + SpokenClockTime(*next.startAt);
    // The outer test asks whether it was measured, the inner one what was found.
    if (next.cold)
        text += *next.cold ? QStringLiteral(", départ franc") : QStringLiteral(", en fondu");
    return text;
}

QTime ClockAfter(QTime now, double secondsAhead) {
    // Tested and capped before the cast, since turning NaN or a huge double into an int is
    // undefined. A day is enough: addSecs wraps at midnight, so 23:59:30 and 45 seconds give
    // 00:00:15.
    const int ahead = std::isfinite(secondsAhead) && secondsAhead > 0 ? int(std::min(secondsAhead, 86400.0)) : 0;
    return now.addSecs(ahead);
}

double QueueSeconds(std::optional<double> playingRemaining, const QStringList &durations, double handover) {
    double total = playingRemaining ? std::max(0.0, *playingRemaining) : 0;
    bool before = playingRemaining.has_value();
    for (const QString &duration : durations) {
        // With 60 s left, "03:00" and "04:00" and a handover of 5, the total is 60 + 175 + 235 =
        // 470; with nothing playing, the first entry counts whole: 180 + 235 = 415. An entry
        // shorter than the handover adds 0, never less.
        const double seconds = DurationSeconds(duration);
        // It starts while the one before still sounds.
        total += before ? std::max(0.0, seconds - handover) : seconds;
        before = true;
    }
    return total;
}

QString QueueAnswer(double seconds, int tracks) {
    if (tracks <= 0)
        return QStringLiteral("File d'attente vide");
    return QStringLiteral("File d'attente : ") + SpokenDuration(seconds) + QStringLiteral(", ") +
           QString::number(tracks) + (tracks > 1 ? QStringLiteral(" morceaux") : QStringLiteral(" morceau"));
}

QString RadioAnswer(const QString &station, const QString &title, bool connecting) {
    if (connecting)
        return QStringLiteral("Radio : connexion en cours");
    if (station.isEmpty())
        return QStringLiteral("Radio : aucune station");
    QString text = QStringLiteral("Radio : ") + station;
    // A stream whose title is just the station's name would otherwise have it said twice.
    if (!title.isEmpty() && title != station)
        text += QStringLiteral(", titre : ") + title;
    return text;
}

QString EndWarningText(int seconds) { return QStringLiteral("Fin dans %1 secondes").arg(seconds); }
