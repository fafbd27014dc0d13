// The C surface: argument conversion only; the engine does the work and sets
// the calling thread's error code.
#include "ondelys_audio.h"

#include "engine.h"
#include "error_code.h"
#include "utf16.h"

#include <new>

using ondelys::audio::Engine;
using ondelys::audio::set_last_error;

namespace {

// Nothing thrown inside (out of memory, no more threads) crosses into C:
// it becomes the error code and the function's failure value.
template <typename R, typename F>
R guarded(R on_error, F &&body) noexcept
{
    // On a normal return nothing here touches the error code, so the body or the engine call
    // inside it has to set it. The function is noexcept, so an exception that got past both
    // handlers would end the process.
    try {
        return body();
    } catch (const std::bad_alloc &) {
        set_last_error(AUDIO_ERROR_MEMORY);
    } catch (...) {
        set_last_error(AUDIO_ERROR_UNKNOWN);
    }
    // Reached only after a catch. R is deduced from on_error, so each caller's literal fixes both
    // the return type and the failure value: 0 for a handle or a yes/no result, all ones for a
    // byte count.
    return on_error;
}

// `file` must not be null, since both branches read through it; the two callers check that first.
// Without AUDIO_UNICODE the bytes are taken as they are, up to the NUL.
std::string path_of(const void *file, uint32_t flags)
{
    if (flags & AUDIO_UNICODE) return ondelys::audio::utf16_to_utf8(static_cast<const char16_t *>(file));
    return static_cast<const char *>(file);
}

} // namespace

extern "C" {

int BASS_Init(int device, uint32_t, uint32_t, void *, const void *)
{
    return guarded(0, [&] { return int(Engine::instance().init(device)); });
}

int BASS_Free(void)
{
    return guarded(0, [] { return int(Engine::instance().free_current()); });
}

int BASS_SetDevice(int device)
{
    return guarded(0, [&] { return int(Engine::instance().set_device(device)); });
}

int BASS_GetDevice(void)
{
    // Fails with -1 rather than 0, because 0 is a valid device number.
    return guarded(-1, [] { return Engine::instance().get_device(); });
}

int BASS_GetDeviceInfo(int device, AudioDeviceInfo *info)
{
    return guarded(0, [&] { return int(Engine::instance().device_info(device, info)); });
}

uint32_t BASS_PluginLoad(const void *file, uint32_t flags)
{
    if (!file) return set_last_error(AUDIO_ERROR_PARAMETER), 0;
    // The path is built inside the lambda, so running out of memory during the conversion is
    // caught by guarded as well.
    return guarded(0u, [&] { return Engine::instance().plugin_load(path_of(file, flags)); });
}

int BASS_SetConfig(uint32_t option, uint32_t value)
{
    return guarded(0, [&] { return int(Engine::instance().set_config(option, value)); });
}

uint32_t BASS_StreamCreateFile(int mem, const void *file, uint64_t offset, uint64_t length, uint32_t flags)
{
    // Only whole files by path: the player never passes memory or a window.
    if (mem || !file || offset || length) return set_last_error(AUDIO_ERROR_PARAMETER), 0;
    // The flags serve twice: path_of looks only at the AUDIO_UNICODE bit, and the engine then gets
    // the whole set.
    return guarded(0u, [&] { return Engine::instance().create_file(path_of(file, flags), flags); });
}

uint32_t BASS_ChannelGetData(uint32_t handle, void *buffer, uint32_t length)
{
    // Zero could be read as a count of bytes written, so failure is UINT32_MAX, the (uint32_t)-1
    // of the header.
    if (!buffer) return set_last_error(AUDIO_ERROR_PARAMETER), UINT32_MAX;
    return guarded(UINT32_MAX, [&] { return Engine::instance().decode_data(handle, static_cast<float *>(buffer), length); });
}

uint32_t BASS_StreamCreateURL(const char *url, uint32_t offset, uint32_t flags, void *, void *)
{
    if (!url || offset) return set_last_error(AUDIO_ERROR_PARAMETER), 0;
    return guarded(0u, [&] { return Engine::instance().create_url(url, flags); });
}

int BASS_GetServerState(uint32_t *outages)
{
    // Goes neither through guarded nor through Engine::instance(). One snapshot supplies both the
    // count and the returned state, so the two belong to the same look.
    const ondelys::audio::ServerState state = ondelys::audio::server_state();
    if (outages) *outages = state.outages;
    set_last_error(AUDIO_OK);
    return state.away ? 1 : 0;
}

void BASS_StreamCancelURLs(void)
{
    // guarded needs a value to return, so the lambda gives a dummy 0 that is dropped.
    guarded(0, [&] {
        Engine::instance().cancel_url_opens();
        return 0;
    });
}

int BASS_ChannelPlay(uint32_t handle, int restart)
{
    return guarded(0, [&] { return int(Engine::instance().play(handle, restart != 0)); });
}

int BASS_ChannelStop(uint32_t handle)
{
    return guarded(0, [&] { return int(Engine::instance().stop(handle)); });
}

int BASS_StreamFree(uint32_t handle)
{
    return guarded(0, [&] { return int(Engine::instance().free_stream(handle)); });
}

int BASS_ChannelFree(uint32_t handle) { return BASS_StreamFree(handle); }

uint32_t BASS_ChannelIsActive(uint32_t handle)
{
    // The failure value 0 equals AUDIO_ACTIVE_STOPPED, so a caller that must tell an error from a
    // stopped stream has to read the error code.
    return guarded(0u, [&] { return Engine::instance().is_active(handle); });
}

uint64_t BASS_ChannelGetLength(uint32_t handle, uint32_t mode)
{
    return guarded(UINT64_MAX, [&] { return Engine::instance().length(handle, mode); });
}

uint64_t BASS_ChannelGetPosition(uint32_t handle, uint32_t mode)
{
    return guarded(UINT64_MAX, [&] { return Engine::instance().position(handle, mode); });
}

int BASS_ChannelSetPosition(uint32_t handle, uint64_t pos, uint32_t mode)
{
    return guarded(0, [&] { return int(Engine::instance().set_position(handle, pos, mode)); });
}

double BASS_ChannelBytes2Seconds(uint32_t handle, uint64_t pos)
{
    // 44100 frames of 8 bytes make one second, so 176400 bytes give 0.5. The handle does not
    // affect the arithmetic; it is only checked.
    return guarded(-1.0, [&] { return Engine::instance().valid(handle) ? double(pos) / (44100.0 * 8) : -1.0; });
}

uint64_t BASS_ChannelSeconds2Bytes(uint32_t handle, double seconds)
{
    return guarded(UINT64_MAX, [&] {
        if (!Engine::instance().valid(handle)) return UINT64_MAX;
        // Written as a negated >= so that NaN, which fails every comparison, is refused along with
        // negative values.
        if (!(seconds >= 0)) return set_last_error(AUDIO_ERROR_PARAMETER), UINT64_MAX;
        // Rounds to the nearest frame before multiplying by 8, so the result always falls on a
        // frame boundary: 0.00002 s is 0.882 frames, plus 0.5 is 1.382, cut to 1 frame, or 8
        // bytes.
        return uint64_t(seconds * 44100.0 + 0.5) * 8;
    });
}

int BASS_ChannelSetAttribute(uint32_t handle, uint32_t attrib, float value)
{
    return guarded(0, [&] { return int(Engine::instance().set_attribute(handle, attrib, value)); });
}

int BASS_ChannelSlideAttribute(uint32_t handle, uint32_t attrib, float value, uint32_t time_ms)
{
    return guarded(0, [&] { return int(Engine::instance().slide_attribute(handle, attrib, value, time_ms)); });
}

int BASS_ChannelAnchorCommands(uint32_t handle, uint64_t pos)
{
    return guarded(0, [&] { return int(Engine::instance().anchor_commands(handle, pos)); });
}

uint32_t BASS_ChannelSetDSP(uint32_t handle, DspRoutine routine, void *user, int priority)
{
    return guarded(0u, [&] { return Engine::instance().set_dsp(handle, routine, user, priority); });
}

int BASS_ChannelRemoveDSP(uint32_t handle, uint32_t dsp)
{
    return guarded(0, [&] { return int(Engine::instance().remove_dsp(handle, dsp)); });
}

uint32_t BASS_ChannelSetSync(uint32_t handle, uint32_t type, uint64_t, SyncRoutine routine, void *user)
{
    return guarded(0u, [&] { return Engine::instance().set_sync(handle, type, routine, user); });
}

const char *BASS_ChannelGetTags(uint32_t handle, uint32_t tags)
{
    // The type is spelled out because a bare nullptr would make R std::nullptr_t, which cannot
    // carry the text pointer.
    return guarded<const char *>(nullptr, [&] { return Engine::instance().tags(handle, tags); });
}

const char *BASS_ChannelGetSyncTags(uint32_t handle, uint32_t tags)
{
    return guarded<const char *>(nullptr, [&] { return Engine::instance().sync_tags(handle, tags); });
}

// Only reads the code, without guarded, so asking for it does not replace it through a handler
// there.
int BASS_ErrorGetCode(void) { return ondelys::audio::last_error(); }

} // extern "C"
