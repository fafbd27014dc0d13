// Where a device's mix goes: a sound card through SDL, or a WAV file.
#pragma once

#include <memory>
#include <string>

namespace ondelys::audio {

class Mixer;

class Output {
public:
    virtual ~Output() = default; // stops the output thread; no render runs after it
    // Any thread: the sound card went away (unplugged, sink unloaded).
    virtual bool lost() const { return false; }
    // Whether lost() can ever become true, so it is worth watching.
    virtual bool can_be_lost() const { return false; }
    // Any thread: a stream just started; an output that renders in long blocks renders now.
    virtual void wake() {}
};

// `name` empty: the system default output. Null when it cannot be opened.
std::unique_ptr<Output> open_sdl_output(const std::string &name, Mixer &mixer);
// Writes the mix to `path` as a growing float WAV, paced in real time.
std::unique_ptr<Output> open_capture_output(const std::string &path, Mixer &mixer);

} // namespace ondelys::audio
