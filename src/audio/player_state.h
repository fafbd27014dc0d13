// What the decks own: channels, volumes, devices, and the file each deck's channel plays.
// The settings file mirrors the volumes and the devices.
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
    // The file each channel plays: a device switch re-creates the deck's own track.
    QString mainTrackPath;
    QString cueTrackPath;
    // Each deck was last started rather than stopped: tells a channel whose card went
    // away (stopped mid-track) from one the user stopped.
    bool mainPlaying = false;
    bool cuePlaying = false;
};

PlayerState &player();
