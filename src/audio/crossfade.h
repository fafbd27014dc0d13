// Starting a file on the main player with a crossfade, and the outgoing channels
// that fade out meanwhile.
#pragma once

#include <QString>

#include <cstdint>

// The new stream rises from silence to the master volume over 1.5 s while the main
// player's channel, when it sounds, falls to silence over the same time; a file that
// cannot be opened leaves the main player as it was. With `outgoingMark` (a byte
// position of the main player's channel), both begin when that channel reaches it
// rather than now, so a call made a little ahead starts the fade on its mark.
void StartCrossfade(const QString &path, const QString &shownText, uint64_t outgoingMark = 0);
// Every turn: releases the outgoing channels whose fade has ended.
void ReleaseFadedChannels();
// Releases every outgoing channel now (the main player moves to another card).
void ReleaseFadingChannels();
