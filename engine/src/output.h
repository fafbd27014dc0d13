// Where a device's mix goes: a PulseAudio sink, a sound card through SDL, or a WAV file.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ondelys::audio {

class Mixer;

// Whether the sound server behind an output answers. An output that talks to a server
// (PulseAudio, PipeWire) holds one and tells it, from its own thread, when the server stops
// answering and when its sound plays again; neither call allocates, locks or waits. The
// process's outputs add up to one state that any thread may read (server_state()).
class ServerLink {
public:
    ServerLink() = default;
    ServerLink(const ServerLink &) = delete;
    ServerLink &operator=(const ServerLink &) = delete;
    ~ServerLink() { came_back(); } // an output closed while away no longer counts
    void went_away();
    void came_back();
    bool away() const { return away_.load(); }

private:
    std::atomic<bool> away_{false};
};
struct ServerState {
    bool away;        // some output looks for its server
    uint32_t outages; // times the outputs went from all reaching their server to not
};
ServerState server_state();

// An output on a sound server takes part in its outages thus: it holds a ServerLink; when
// the server stops answering it calls went_away() and keeps the device open (never lost()),
// answering revise() by bringing its mix in line (Mixer::revise with the frame heard as the
// server went, not running, so positions stand still); it looks for the server again on a
// timer of its own, however long it takes, with every wait bounded; on a new stream it plays
// first the queue's frames from what was heard, then calls came_back(). Only a server that
// answers without the output's sink makes it lost(), as a card unplugged.
class Output {
public:
    virtual ~Output() = default; // stops the output thread; no render runs after it
    // Any thread: the sound card went away (unplugged, sink unloaded), not its server.
    virtual bool lost() const { return false; }
    // Whether lost() can ever become true, so it is worth watching.
    virtual bool can_be_lost() const { return false; }
    // Any thread: a stream just started; an output that renders in long blocks renders now.
    virtual void wake() {}
    // Any thread: a stop, a seek, a free or a volume command; an output that queues ahead
    // rewrites what it queued, now.
    virtual void revise() {}
};

struct PulseSink {
    std::string name;        // the server's own, to open it by
    std::string description; // as the desktop names it
    bool is_default;
};
// The sinks of the PulseAudio server (or PipeWire's) the environment names. A connection
// kept open between walks hears of sinks coming and going, so a walk with no change costs
// one look at a socket. One thread at a time (the engine's lock).
class PulseDirectory {
public:
    PulseDirectory();
    ~PulseDirectory();
    // None when no server answers.
    std::optional<std::vector<PulseSink>> list();

private:
    struct State;
    std::unique_ptr<State> state_;
};
// `sink` empty: the server's default sink, followed when it changes. A deep buffer on the
// server whose part not heard yet is rewritten at once on a start, stop or volume change.
// `each_pass`: a test's seam, run on the output thread at each of its passes.
std::unique_ptr<Output> open_pulse_output(const std::string &sink, Mixer &mixer,
                                          std::function<void()> each_pass = {});
// `name` empty: the system default output. Null when it cannot be opened.
std::unique_ptr<Output> open_sdl_output(const std::string &name, Mixer &mixer);
// Writes the mix to `path` as a growing float WAV, paced in real time; `stepped`: only as
// advance_stepped_captures asks, on the thread that asks.
std::unique_ptr<Output> open_capture_output(const std::string &path, Mixer &mixer, bool stepped = false);
// Tests' clock (AUDIO_CONFIG_CAPTURE_ADVANCE): renders `frames` on every stepped capture
// output, once their streams' decoders hold them; false when none is open. Any non-audio
// thread, never under the engine's lock.
bool advance_stepped_captures(uint64_t frames);

} // namespace ondelys::audio
