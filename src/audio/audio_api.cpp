/*
 * Loads the engine library and fills the function table that the rest of the player calls through
 * audio(). LoadAudioApi either resolves the whole table or unloads everything, so callers can test
 * one entry, such as Init, to know whether an engine is there. A few functions stay outside the
 * table: their wrappers look them up by name and return a fallback when they are absent.
 */
#include "audio_api.h"

#include "base/os_services.h"

namespace {

// The engine, loaded and unloaded on the UI thread; audio() is filled from it then.
void *library = nullptr;
// Asked every turn, so looked up once with the table; UI thread only.
decltype(&BASS_GetServerState) serverState = nullptr;

// F is deduced from the slot, so the looked-up address takes the type declared for that function
// in the engine's header. The slot is written even when the name is not found, and is then null.
template <typename F>
bool Resolve(F &slot, const char *name) {
    slot = reinterpret_cast<F>(base::LibraryFunction(library, name));
    return slot != nullptr;
}

}  // namespace

AudioApi &audio() {
    static AudioApi api;
    return api;
}

bool LoadAudioApi(const QString &path) {
    library = base::LoadLibrary(path);
    if (!library)
        return false;
    // A reference to the shared table, which is therefore filled in place; the && chain stops at
    // the first name not found, leaving the later slots null.
    AudioApi &a = audio();
    // Resolved in this order so that a missing function is found at the same step every time.
    bool ok = Resolve(a.Init, "BASS_Init") && Resolve(a.PluginLoad, "BASS_PluginLoad") &&
              Resolve(a.StreamCreateURL, "BASS_StreamCreateURL") &&
              Resolve(a.StreamCreateFile, "BASS_StreamCreateFile") && Resolve(a.ChannelPlay, "BASS_ChannelPlay") &&
              Resolve(a.ChannelStop, "BASS_ChannelStop") && Resolve(a.ChannelGetLength, "BASS_ChannelGetLength") &&
              Resolve(a.ChannelGetPosition, "BASS_ChannelGetPosition") &&
              Resolve(a.ChannelSetPosition, "BASS_ChannelSetPosition") &&
              Resolve(a.StreamFree, "BASS_StreamFree") && Resolve(a.Free, "BASS_Free") &&
              Resolve(a.ChannelBytes2Seconds, "BASS_ChannelBytes2Seconds") &&
              Resolve(a.GetDeviceInfo, "BASS_GetDeviceInfo") &&
              Resolve(a.ChannelSetAttribute, "BASS_ChannelSetAttribute") &&
              Resolve(a.ChannelGetTags, "BASS_ChannelGetTags") &&
              Resolve(a.ChannelGetSyncTags, "BASS_ChannelGetSyncTags") &&
              Resolve(a.ChannelSetSync, "BASS_ChannelSetSync") &&
              Resolve(a.SetDevice, "BASS_SetDevice") && Resolve(a.SetConfig, "BASS_SetConfig") &&
              Resolve(a.ChannelSetDSP, "BASS_ChannelSetDSP") && Resolve(a.ChannelRemoveDSP, "BASS_ChannelRemoveDSP") &&
              Resolve(a.ChannelSlideAttribute, "BASS_ChannelSlideAttribute") &&
              Resolve(a.ChannelIsActive, "BASS_ChannelIsActive") &&
              Resolve(a.ChannelAnchorCommands, "BASS_ChannelAnchorCommands") &&
              Resolve(a.ChannelGetData, "BASS_ChannelGetData");
    if (!ok) {
        // A library without the whole table is not ours: calling into a partial one would crash.
        UnloadAudioApi();
        return false;
    }
    // Not part of the test above: an engine without this function still loads, and
    // AudioServerState then reports no outage.
    Resolve(serverState, "BASS_GetServerState");
    return true;
}

// Clears every pointer into the library along with it, since an address kept after unloading would
// lead to code no longer mapped. Afterwards audio().Init is null again, as before loading.
void UnloadAudioApi() {
    base::FreeLibrary(library);
    library = nullptr;
    serverState = nullptr;
    audio() = AudioApi{};
}

// Returns -1 when the function cannot be found, so a caller can still show a number.
int AudioErrorCode() {
    // decltype only takes the function's type from the header; nothing is linked against the
    // engine.
    auto code = reinterpret_cast<decltype(&BASS_ErrorGetCode)>(base::LibraryFunction(library, "BASS_ErrorGetCode"));
    return code ? code() : -1;
}

int AudioCurrentDevice() {
    auto current = reinterpret_cast<decltype(&BASS_GetDevice)>(base::LibraryFunction(library, "BASS_GetDevice"));
    return current ? current() : -1;
}

uint64_t AudioSeconds2Bytes(uint32_t handle, double seconds) {
    auto convert =
        reinterpret_cast<decltype(&BASS_ChannelSeconds2Bytes)>(base::LibraryFunction(library, "BASS_ChannelSeconds2Bytes"));
    // 0 is also a valid position, so the result alone does not tell a missing function from the
    // start of the track.
    return convert ? convert(handle, seconds) : 0;
}

ServerState AudioServerState() {
    ServerState s;
    // The engine writes the outage count through the pointer and returns non-zero while the server
    // is away. Without the function, the defaults stand: not away, 0 outages.
    if (serverState)
        s.away = serverState(&s.outages) != 0;
    return s;
}

void AudioCancelURLs() {
    auto cancel = reinterpret_cast<decltype(&BASS_StreamCancelURLs)>(base::LibraryFunction(library, "BASS_StreamCancelURLs"));
    if (cancel)
        cancel();
}
