// What the speaking keys answer, as pure functions of what the parts and the clock say:
// every time in words, never a clock text that a screen reader would misread.
#pragma once

#include "audio/deck.h"

#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

// A time of day as French speakers say it: "14 h 55", "15 h", "0 h 05".
QString SpokenClockTime(QTime time);
// "14 h 55, l'heure pile dans 5 minutes"; on the hour itself, "15 h pile".
QString ClockAnswer(QTime now);
// "Reste 2 minutes 5 secondes", or "Aucune lecture"; `full` adds the elapsed and whole times;
// a paused track's reads "En pause, reste 2 minutes 5 secondes".
QString MainRemainingAnswer(const std::optional<DeckTimes> &times, bool full, bool paused = false);
// "Préécoute : reste 45 secondes, Artiste – Titre", or "Préécoute : aucune lecture".
QString CueAnswer(const std::optional<DeckTimes> &times, const QString &track);

// The next automix entry and, when the main player hands over to it by itself, when.
struct NextEntry {
    QString track;                // empty: no entry follows
    std::optional<QTime> startAt; // none: it waits for the user
    QString album = {};             // empty: not said
    std::optional<bool> cold = {};  // measured: at full level at once (true) or faded in
};
// "En cours : Artiste – Titre. Ensuite : Autre – Titre, album Nom, à 14 h 32, départ franc" (or
// "en fondu" when measured to fade in; nothing of it when not measured); `playing` empty: nothing plays;
// a paused track's reads "En pause : Artiste – Titre".
QString NowAndNextAnswer(const QString &playing, const NextEntry &next, bool paused = false);
// The time on the clock `secondsAhead` from `now`, to the minute the clock will show.
QTime ClockAfter(QTime now, double secondsAhead);

// How long the automix list has left to play: the track that plays (its remaining time, if
// any) and the entries after it, whose durations are "mm:ss" texts; each hands over
// `handover` seconds before the end of the one before it.
double QueueSeconds(std::optional<double> playingRemaining, const QStringList &durations, double handover);
// "File d'attente : 47 minutes, 12 morceaux", or "File d'attente vide".
QString QueueAnswer(double seconds, int tracks);

// "Radio : Station, titre : Titre"; "Radio : connexion en cours"; "Radio : aucune station".
QString RadioAnswer(const QString &station, const QString &title, bool connecting);

// "Fin dans 10 secondes".
QString EndWarningText(int seconds);
