// What a track's measure tells the automix: where its sound starts and ends, how it
// begins and ends, and its loudness. The measuring part fills it; the automix reads it.
#pragma once

#include <QString>
#include <optional>

struct TrackMarks {
    double soundStart = 0;  // seconds: the first sound, relative to the track's own loudness
    double soundEnd = 0;    // seconds: just after the last sound
    bool coldStart = false; // loud from its first sound (a voice, a drum hit)
    bool fadesOut = false;  // its end falls away slowly, over a second and more
    double loudness = 0;    // integrated, LUFS
    double range = 0;       // loudness range, LU
    double truePeak = 0;    // dBTP
};

// The gain in dB that brings the track to `target` LUFS with its true peak kept at or
// below `ceiling` dBTP.
double LevellingGainDb(const TrackMarks &marks, double target = -18.0, double ceiling = -1.0);

// The automix's two choices; the settings file keeps them. UI thread only.
struct AutomixChoices {
    bool skipSilences = true;    // hand over on the sound, not on the file
    bool levelLoudness = false;  // every track brought to -18 LUFS
};
AutomixChoices &automixChoices();

// The main player's gain for `path`: its levelling gain when the choice is on and the
// track is measured, else 1.
float TrackGain(const QString &path);

// The marks known for each file. UI thread only.
void KnowTrackMarks(const QString &path, const TrackMarks &marks);
void ForgetTrackMarks(const QString &path);
std::optional<TrackMarks> TrackMarksOf(const QString &path);
