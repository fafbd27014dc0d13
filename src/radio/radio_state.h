// The radio player's state that outlives its window.
#pragma once

#include <QString>
#include <cstdint>

struct RadioState {
    uint32_t channel = 0;
    float volume = 1.0f;
    // Version of the station directory last accepted.
    QString directoryVersion;
    // The last directory station whose stream was created: the add-to-favourites button
    // adds it.
    QString stationName;
    QString stationAddress;
    // The last title shown or remembered, so the same title is not shown twice.
    QString lastTitle;
};

RadioState &radio();
