/*
 * Keeps each file's marks in memory by path and turns them into the linear gain of the main
 * player.
 */
#include "audio/track_marks.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace {

// UI thread only.
QHash<QString, TrackMarks> &known() {
    static QHash<QString, TrackMarks> marks;
    return marks;
}

}  // namespace

double LevellingGainDb(const TrackMarks &marks, double target, double ceiling) {
    // The smaller gain wins: loudness -23 and peak -3 allow +5 and +2 dB, so the result is +2.
    return std::min(target - marks.loudness, ceiling - marks.truePeak);
}

AutomixChoices &automixChoices() {
    static AutomixChoices choices;
    return choices;
}

float TrackGain(const QString &path) {
    if (!automixChoices().levelLoudness)
        return 1.0f;
    const std::optional<TrackMarks> marks = TrackMarksOf(path);
    // Decibels become an amplitude factor: +2 dB gives about 1.26.
    return marks ? float(std::pow(10.0, LevellingGainDb(*marks) / 20.0)) : 1.0f;
}

// Marks already known for the path are replaced.
void KnowTrackMarks(const QString &path, const TrackMarks &marks) { known().insert(path, marks); }
void ForgetTrackMarks(const QString &path) { known().remove(path); }

std::optional<TrackMarks> TrackMarksOf(const QString &path) {
    const auto it = known().constFind(path);
    if (it == known().constEnd())
        return std::nullopt;
    return *it;
}
