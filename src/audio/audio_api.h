// The audio engine's functions, resolved by name from the loaded library at start-up.
#pragma once

#include "ondelys_audio.h"

#include <QString>

struct AudioApi {
    decltype(&BASS_Init) Init = nullptr;
    decltype(&BASS_PluginLoad) PluginLoad = nullptr;
    decltype(&BASS_StreamCreateURL) StreamCreateURL = nullptr;
    decltype(&BASS_StreamCreateFile) StreamCreateFile = nullptr;
    decltype(&BASS_ChannelPlay) ChannelPlay = nullptr;
    decltype(&BASS_ChannelStop) ChannelStop = nullptr;
    decltype(&BASS_ChannelGetLength) ChannelGetLength = nullptr;
    decltype(&BASS_ChannelGetPosition) ChannelGetPosition = nullptr;
    decltype(&BASS_ChannelSetPosition) ChannelSetPosition = nullptr;
    decltype(&BASS_StreamFree) StreamFree = nullptr;
    decltype(&BASS_Free) Free = nullptr;
    decltype(&BASS_ChannelBytes2Seconds) ChannelBytes2Seconds = nullptr;
    decltype(&BASS_GetDeviceInfo) GetDeviceInfo = nullptr;
    decltype(&BASS_ChannelSetAttribute) ChannelSetAttribute = nullptr;
    decltype(&BASS_ChannelGetTags) ChannelGetTags = nullptr;
    decltype(&BASS_ChannelGetSyncTags) ChannelGetSyncTags = nullptr;
    decltype(&BASS_ChannelSetSync) ChannelSetSync = nullptr;
    decltype(&BASS_SetDevice) SetDevice = nullptr;
    decltype(&BASS_SetConfig) SetConfig = nullptr;
    decltype(&BASS_ChannelSetDSP) ChannelSetDSP = nullptr;
    decltype(&BASS_ChannelRemoveDSP) ChannelRemoveDSP = nullptr;
    decltype(&BASS_ChannelSlideAttribute) ChannelSlideAttribute = nullptr;
    decltype(&BASS_ChannelIsActive) ChannelIsActive = nullptr;
    decltype(&BASS_ChannelAnchorCommands) ChannelAnchorCommands = nullptr;
    decltype(&BASS_ChannelGetData) ChannelGetData = nullptr;
};

// The table every deck calls through; empty until LoadAudioApi succeeds.
AudioApi &audio();

// Loads the engine from `path` and resolves the table in start-up order.
// False when the library cannot be loaded.
bool LoadAudioApi(const QString &path);
void UnloadAudioApi();
// These are looked up by name at each call.
int AudioErrorCode();
// The calling thread's current device; -1 when none is open.
int AudioCurrentDevice();
uint64_t AudioSeconds2Bytes(uint32_t handle, double seconds);
// Gives up every URL opening under way on other threads (nothing without an engine).
void AudioCancelURLs();
// Whether the sound server is away now, and how many times it went since the engine was
// loaded (BASS_GetServerState); never away without an engine.
struct ServerState {
    bool away = false;
    uint32_t outages = 0;
};
ServerState AudioServerState();
