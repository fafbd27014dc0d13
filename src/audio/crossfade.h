// Starting a file on the main player with a crossfade, and the outgoing channels
// that fade out meanwhile.
#pragma once

#include <QString>

#include <cstdint>

// The new stream rises from silence to the master volume over 1.5 s while the main
// player's channel, when it sounds, falls to silence over the same time; a file that
// cannot be opened leaves the main player as it was. `shownText` goes to the now-playing
// field either way.
struct CrossfadeShape;
void StartCrossfade(const QString &path, const QString &shownText, const CrossfadeShape &shape);
void StartCrossfade(const QString &path, const QString &shownText);

// How a crossfade goes when the tracks' measures are known (the automix's choices); the
// defaults are the plain crossfade above.
struct CrossfadeShape {
    double fromSeconds = 0;    // where the new track starts playing (its first sound)
    bool coldStart = false;    // the new track is at full level at once, not faded in
    bool outgoingFades = true; // false: the outgoing track's own fade-out is let run
    float gain = 1.0f;         // the new track's gain under the master volume
};

// The same in two steps, for a crossfade given ahead of its mark. The first creates the
// new stream and gives the engine both slides and the start, to begin when the main
// player's channel reaches `outgoingMark` (a byte position; 0: now); nothing of the
// player changes. Returns the new stream, 0 when the file cannot be opened.
uint32_t PrepareCrossfade(const QString &path, uint64_t outgoingMark, const CrossfadeShape &shape = {});
// The prepared stream becomes the main player's channel, as StartCrossfade leaves it.
void CommitCrossfade(uint32_t incoming, const QString &path, uint64_t outgoingMark, const CrossfadeShape &shape = {});
// Frees a prepared stream; the main player's channel keeps its volume.
void DropCrossfade(uint32_t incoming);
// Every turn: releases the outgoing channels whose fade has ended.
void ReleaseFadedChannels();
// Releases every outgoing channel now (the main player moves to another card).
void ReleaseFadingChannels();
