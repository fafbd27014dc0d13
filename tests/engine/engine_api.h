// The engine's C API resolved with dlopen/dlsym from the built library, as
// the player does.
#pragma once

#include "ondelys_audio.h"

#include <dlfcn.h>
#include <stdexcept>
#include <string>

namespace engine_test {

struct EngineApi {
    void *lib = nullptr;
#define ENGINE_FN(name) decltype(&::name) name = nullptr;
#define ENGINE_FUNCTIONS(X)                                                                                          \
    X(BASS_Init) X(BASS_Free) X(BASS_SetDevice) X(BASS_GetDevice) X(BASS_GetDeviceInfo) X(BASS_PluginLoad) X(BASS_SetConfig)           \
    X(BASS_StreamCreateFile) X(BASS_StreamCreateURL) X(BASS_ChannelPlay) X(BASS_ChannelStop) X(BASS_StreamFree)      \
    X(BASS_ChannelFree) X(BASS_ChannelIsActive) X(BASS_ChannelGetLength) X(BASS_ChannelGetPosition)                 \
    X(BASS_ChannelSetPosition) X(BASS_ChannelBytes2Seconds) X(BASS_ChannelSeconds2Bytes) X(BASS_ChannelSetAttribute) \
    X(BASS_ChannelSlideAttribute) X(BASS_ChannelSetDSP) X(BASS_ChannelRemoveDSP) X(BASS_ChannelSetSync)             \
    X(BASS_ChannelGetTags) X(BASS_ChannelGetSyncTags) X(BASS_ChannelAnchorCommands) X(BASS_StreamCancelURLs) X(BASS_GetServerState) X(BASS_ErrorGetCode) \
    X(BASS_ChannelGetData)
    ENGINE_FUNCTIONS(ENGINE_FN)

    // Loads the library once per process (it is never unloaded: its threads
    // may outlive a test).
    static EngineApi &get()
    {
        static EngineApi api = load(ENGINE_LIB);
        return api;
    }

    static EngineApi load(const std::string &path)
    {
        EngineApi api;
        api.lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!api.lib) throw std::runtime_error(dlerror());
#define ENGINE_SYM(name)                                                                     \
    api.name = reinterpret_cast<decltype(&::name)>(dlsym(api.lib, #name));                   \
    if (!api.name) throw std::runtime_error("missing " #name);
        ENGINE_FUNCTIONS(ENGINE_SYM)
        return api;
    }

    uint32_t open(const std::string &path, uint32_t flags = AUDIO_SAMPLE_FLOAT) const
    {
        return BASS_StreamCreateFile(0, path.c_str(), 0, 0, flags);
    }

    // As the player opens files: a UTF-16 path with flags 0x80000100.
    uint32_t open_utf16(const std::u16string &path) const
    {
        return BASS_StreamCreateFile(0, path.c_str(), 0, 0, AUDIO_UNICODE | AUDIO_SAMPLE_FLOAT);
    }
};

} // namespace engine_test
