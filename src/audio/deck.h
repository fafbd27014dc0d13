// What the main and cue players share: their streams, devices, seeks and volumes.
#pragma once

#include "audio/player_state.h"

#include <QString>
#include <cstdint>
#include <optional>

// Stops and releases a channel; it becomes 0.
void ReleaseChannel(uint32_t &channel);
// Playing or stalled: the channel sounds or will.
bool ChannelActive(uint32_t channel);
// Makes the deck's device current, opening it when needed. The main player falls back to
// the default output; the cue player plays on its own card or nowhere. Neither plays on
// the default output when it is the card the other deck chose. False: no device.
bool SelectDeckDevice(DeckId id);
// Makes `device` current, opening it when needed (-1: the default output).
bool OpenDevice(int device);
// The cue player's card is in the last walk (the default output always is).
bool CueCardPresent();
// A stream of `path` on the deck's device (opened when needed), at the deck's volume;
// 0 when the device or the file cannot be had.
uint32_t CreateDeckStream(DeckId id, const QString &path);
// The deck's own track again, on the device it has now, at `position` (bytes),
// playing when `play`; the old channel is released.
void RecreateDeck(DeckId id, uint64_t position, bool play);
// The deck was playing: it sounds, or it was started and stopped short of its end
// (its card went away).
bool DeckWasPlaying(DeckId id);

struct DeckTimes {
    double position;  // seconds
    double length;
};
// Where the deck's track is and how long it is; none when the deck has no track.
std::optional<DeckTimes> TimesOf(DeckId id);
// The same while the deck's channel sounds and has a length.
std::optional<DeckTimes> DeckPlayTimes(DeckId id);
// The seek commands: by `delta` seconds, within the track. Returns the new position in
// seconds, or -1 when the deck has no track.
double SeekDeck(DeckId id, double delta);
// To `seconds` of the deck's track, which the caller knows to be within it; counted as a seek.
double MoveDeckTo(DeckId id, double seconds);
// The volume commands: add, clamp to 0..1, apply. Returns the new volume.
float ChangeDeckVolume(DeckId id, float step);
// The same rule for a volume given whole (a desktop's volume control).
float SetDeckVolume(DeckId id, float volume);
// Sets the channel's volume to the deck's volume.
void ApplyDeckVolume(DeckId id);
