// The main player and the cue player: starting, stopping, and what the time display reads.
#pragma once

#include "audio/player_state.h"

#include <QString>
#include <optional>

// Starts `path` on the main player at its volume, `shownText` in the now-playing field; when
// the file cannot be opened, the main player plays on as it was and the result is false.
bool StartMainTrack(const QString &path, const QString &shownText);

enum class CueToggle { Stopped, CardAbsent, Unreadable, Started };
// Stops a pre-listen that plays, else starts `path` on the cue player's own card (as
// StartMainTrack does on the main one).
CueToggle ToggleCueTrack(const QString &path, const QString &shownText);

// Stops and rewinds the main player; the clock shows "00:00".
void StopMainPlayer();
// Stops the main player where it is, to play on from there; false when it does not sound.
bool PauseMainPlayer();
// Plays on from the pause; false when the main player is not paused.
bool ResumeMainPlayer();
bool MainPaused();
// Every turn: a deck's file cut short while it plays (truncated, or overwritten with zeros)
// is said: "Fichier illisible : NAME". The engine ends such a track early, with its length
// made what it could decode; only a file changed since it started counts, so a length the
// container only guessed is not taken for one.
void FollowUnreadableTracks();
// The text said of a file that cannot be read.
QString UnreadableNews(const QString &path);
// The main player's remaining time in seconds while its channel sounds and has a length.
std::optional<double> MainRemainingSeconds();

