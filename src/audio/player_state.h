// What both decks share: channels, volumes, devices, the current track and its flags.
// Owned by the players; the settings file mirrors the volumes and the devices.
#pragma once

#include <QString>
#include <cstdint>

struct PlayerState {
    uint32_t mainChannel = 0;
    uint32_t cueChannel = 0;
    float masterVolume = 1.0f;
    float cueVolume = 1.0f;
    int mainDevice = -1;
    int cueDevice = -1;
    QString currentTrackPath;
    bool trackLoaded = false;
    bool resume = false;
};

PlayerState &player();
