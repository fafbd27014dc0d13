// Starting a file on the main player with a crossfade, and the outgoing channels
// that fade out meanwhile.
#pragma once

#include <QString>

// The new stream rises from silence to the master volume over 1.5 s while the main
// player's channel, when it sounds, falls to silence over the same time; a file that
// cannot be opened leaves the main player as it was.
void StartCrossfade(const QString &path, const QString &shownText);
// Every turn: releases the outgoing channels whose fade has ended.
void ReleaseFadedChannels();
// Releases every outgoing channel now (the main player moves to another card).
void ReleaseFadingChannels();
