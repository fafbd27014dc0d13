// A PipeWire server spoken to natively: its sinks, and a stream to one of them.
#pragma once

#include "output.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ondelys::audio {

class Mixer;

// The audio sinks of the PipeWire server the environment names, by node name and
// description, the default marked. A connection kept open between walks hears of sinks
// coming and going. One thread at a time (the engine's lock).
class PipewireDirectory {
public:
    PipewireDirectory();
    ~PipewireDirectory();
    // None when no PipeWire server answers.
    std::optional<std::vector<PulseSink>> list();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// `sink` empty: the server's default sink, followed when it changes. What the output thread
// renders is queued in the process, deep, for PipeWire's own thread to copy at each of its
// cycles; the part not taken yet is rewritten at once on a start, stop or volume change.
// `each_pass`: a test's seam, run on the output thread at each of its passes.
// Null when no server answers or the sink is not there.
std::unique_ptr<Output> open_pipewire_output(const std::string &sink, Mixer &mixer,
                                             std::function<void()> each_pass = {});

} // namespace ondelys::audio
