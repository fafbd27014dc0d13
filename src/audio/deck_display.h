// What the main window shows of the decks: the now-playing field and the time display.
// Texts are set only when they change, so a screen reader is not told the same text
// a hundred times a second.
#pragma once

#include <QString>
#include <cstdint>

// The now-playing field alone: what the screen reader hears of a new track is said apart.
void SetNowPlayingQuietly(const QString &text);
void ShowTime(const QString &text);
// The channel's whole length, rounded to the nearest second (halves to even).
void ShowTrackLength(uint32_t channel);
// "Temps restant : " and the remaining time; cheap when the whole second has not changed.
void ShowRemaining(double seconds);
