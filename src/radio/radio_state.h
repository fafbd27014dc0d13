// The radio player's state that outlives its window.
#pragma once

#include <QString>
#include <cstdint>

struct RadioState {
    uint32_t channel = 0;
    float volume = 1.0f;
    // Version of the station directory last accepted.
    QString directoryVersion;
};

RadioState &radio();
