// Starting a file on the main player with a crossfade, and the outgoing channels
// that fade out meanwhile.
#pragma once

#include <QString>

#include <cstdint>

// The new stream rises from silence to the master volume over 1.5 s while the main
// player's channel, when it sounds, falls to silence over the same time; a file that
// cannot be opened leaves the main player as it was. `shownText` goes to the now-playing
// field either way.
void StartCrossfade(const QString &path, const QString &shownText);

// The same in two steps, for a crossfade given ahead of its mark. The first creates the
// new stream and gives the engine both slides and the start, to begin when the main
// player's channel reaches `outgoingMark` (a byte position; 0: now); nothing of the
// player changes. Returns the new stream, 0 when the file cannot be opened.
uint32_t PrepareCrossfade(const QString &path, uint64_t outgoingMark);
// The prepared stream becomes the main player's channel, as StartCrossfade leaves it.
void CommitCrossfade(uint32_t incoming, const QString &path, uint64_t outgoingMark);
// Frees a prepared stream; the main player's channel keeps its volume.
void DropCrossfade(uint32_t incoming);
// Every turn: releases the outgoing channels whose fade has ended.
void ReleaseFadedChannels();
// Releases every outgoing channel now (the main player moves to another card).
void ReleaseFadingChannels();
