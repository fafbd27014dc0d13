#include "output.h"

#include "decoder.h"
#include "mixer.h"

#include <SDL.h>

namespace ondelys::audio {

namespace {

class SdlOutput final : public Output {
public:
    SdlOutput(SDL_AudioDeviceID id) : id_(id) {}
    ~SdlOutput() override { SDL_CloseAudioDevice(id_); }

    // SDL marks a device it lost as stopped; it never moves the stream to
    // another output.
    bool lost() const override { return SDL_GetAudioDeviceStatus(id_) == SDL_AUDIO_STOPPED; }
    bool can_be_lost() const override { return true; }

    // SDL's audio thread: the mixer does not allocate, lock or wait.
    static void callback(void *user, Uint8 *stream, int len)
    {
        static_cast<Mixer *>(user)->render(reinterpret_cast<float *>(stream), std::size_t(len) / 8);
    }

private:
    SDL_AudioDeviceID id_;
};

} // namespace

std::unique_ptr<Output> open_sdl_output(const std::string &name, Mixer &mixer)
{
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    // ~186 ms, which is also all PulseAudio buffers for the stream: enough to ride out a
    // busy machine (threads held back tens of milliseconds, a virtual machine paused for
    // 100 ms). Starts, slides and positions stay exact to the frame: the mixer follows
    // the clock between blocks.
    want.samples = 8192;
    want.callback = &SdlOutput::callback;
    want.userdata = &mixer;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the card takes.
    mixer.follow_clock();
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 0, &want, &have, 0);
    if (id == 0) return nullptr;
    SDL_PauseAudioDevice(id, 0);
    return std::make_unique<SdlOutput>(id);
}

} // namespace ondelys::audio
