// The main player and the cue player: starting, stopping, and what the time display reads.
#pragma once

#include "audio/player_state.h"

#include <QString>
#include <optional>

// `shownText` goes to the now-playing field, even when the file cannot be opened.
void StartMainTrack(const QString &path, const QString &shownText);

enum class CueToggle { Stopped, CardAbsent, Started };
// Stops a pre-listen that plays, else starts `path` on the cue player's own card.
CueToggle ToggleCueTrack(const QString &path, const QString &shownText);

// Stops and rewinds the main player; the clock shows "00:00".
void StopMainPlayer();
void ApplyMasterVolume();
void ApplyCueVolume();
// The main player's remaining time in seconds while its channel sounds and has a length.
std::optional<double> MainRemainingSeconds();

// Where a deck's track is, in seconds.
struct DeckTimes {
    double position;
    double length;
};
// While the deck's channel sounds and has a length.
std::optional<DeckTimes> DeckPlayTimes(DeckId id);
