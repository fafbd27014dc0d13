// One deck seen whole, so that the main and cue players share their operations.
#pragma once

#include <QString>
#include <cstdint>

enum class DeckId { Main, Cue };

struct Deck {
    DeckId id;
    uint32_t &channel;
    QString &trackPath;
    float &volume;
    int &device;
    bool &playing;
};

Deck DeckOf(DeckId id);

// Stops and releases a channel; it becomes 0.
void ReleaseChannel(uint32_t &channel);
// Playing or stalled: the channel sounds or will.
bool ChannelActive(uint32_t channel);
// A stream of `path` on the deck's device (opened when needed), at the deck's volume;
// 0 when the device or the file cannot be had.
uint32_t CreateDeckStream(DeckId id, const QString &path);
// The deck's own track again, on the device it has now, at `position` (bytes),
// playing when `play`; the old channel is released.
void RecreateDeck(DeckId id, uint64_t position, bool play);
// The deck was playing: it sounds, or it was started and stopped short of its end
// (its card went away).
bool DeckWasPlaying(const Deck &deck);

// The seek commands: by `delta` seconds, within the track. Returns the new position in
// seconds, or -1 when the deck has no track.
double SeekDeck(const Deck &deck, double delta);
// The volume commands: add, clamp to 0..1, apply. Returns the new volume.
float ChangeDeckVolume(const Deck &deck, float step);
// Sets the channel's volume to the deck's volume.
void ApplyDeckVolume(const Deck &deck);
