// The PulseAudio output driven from the C++ core on a private server's null sink
// Carte_A (scripts/test-env/pulse.sh), with its seam into the output thread; with
// ONDELYS_TEST_DRIVER=pipewire, the native PipeWire output on a private PipeWire
// (scripts/test-env/pipewire.sh) instead.
#include "decoder.h"
#include "engine_test_support.h"
#include "format_registry.h"
#include "mixer.h"
#include "output.h"
#include "pipewire_output.h"
#include "pulse_sinks.h"
#include "stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <utility>

using namespace ondelys::audio;
using namespace std::chrono_literals;
using engine_test::fixture;
using engine_test::StampedRecorder;

namespace {

std::unique_ptr<Stream> open_stream(const std::string &path)
{
    FormatRegistry formats;
    int error = 0;
    auto decoder = Decoder::open_file(path, formats, error);
    if (!decoder) return nullptr;
    std::vector<float> first;
    DecoderEvents ignored;
    if (!decoder->decode_more(first, ignored)) return nullptr;
    auto stream = std::make_unique<Stream>(1, std::move(decoder), std::move(first), StreamOptions{},
                                           [](uint32_t, StreamEvent, const StreamTags &) {});
    stream->wait_buffered(kQueueFrames, 2000ms);
    return stream;
}

// Context switches the named thread of this process has made so far; -1 if none is named so.
long switches_of(const std::string &name)
{
    DIR *dir = opendir("/proc/self/task");
    long found = -1;
    while (dirent *e = dir ? readdir(dir) : nullptr) {
        const std::string task = std::string("/proc/self/task/") + e->d_name;
        std::string comm;
        std::getline(std::ifstream(task + "/comm"), comm);
        if (comm != name) continue;
        std::ifstream status(task + "/status");
        found = 0;
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                found += std::atol(line.substr(line.find(':') + 1).c_str());
    }
    if (dir) closedir(dir);
    return found;
}

std::string sink_inputs()
{
    std::string out;
    if (FILE *p = popen("pactl list sink-inputs", "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

bool on_pipewire()
{
    const char *driver = std::getenv("ONDELYS_TEST_DRIVER");
    return driver && std::string(driver) == "pipewire";
}

std::unique_ptr<Output> open_output(Mixer &mixer, std::function<void()> each_pass = {})
{
    return on_pipewire() ? open_pipewire_output("cartea", mixer, std::move(each_pass))
                         : open_pulse_output("cartea", mixer, std::move(each_pass));
}

// The output's own thread, the one that renders.
const char *output_thread() { return on_pipewire() ? "ondelys-pw" : "ondelys-pulse"; }

class PulseCore : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(std::getenv("PULSE_SERVER")) << "run through scripts/test-env/pulse.sh"; }
};

} // namespace

// A machine that holds the output thread back for 0.3 s leaves no gap: the server still
// holds more than that of what was queued.
TEST_F(PulseCore, AStalledOutputThreadLeavesNoGap)
{
    Mixer mixer;
    std::atomic<bool> stall{false};
    auto out = open_output(mixer, [&] {
        if (stall.exchange(false)) std::this_thread::sleep_for(300ms);
    });
    ASSERT_TRUE(out);
    auto stream = open_stream(fixture("level25.wav"));
    ASSERT_TRUE(stream);
    ASSERT_TRUE(mixer.attach(stream.get()));
    StampedRecorder rec("cartea", 20);
    std::this_thread::sleep_for(300ms);
    stream->play(mixer.next_frame());
    out->wake();
    std::this_thread::sleep_for(800ms);
    const std::size_t stalled_from = rec.frames();
    stall.store(true);
    out->wake();
    std::this_thread::sleep_for(1500ms);
    rec.stop();
    mixer.detach(stream.get());

    const auto first = rec.first_frame(0.25f, 0);
    ASSERT_TRUE(first);
    ASSERT_FALSE(stall.load()) << "the output thread never took the stall";
    // Sound from its first frame on, through the stall.
    constexpr std::size_t kSpan = 2 * 44100;
    ASSERT_GT(rec.frames(), *first + kSpan);
    EXPECT_GT(stalled_from, *first);
    // (Past the few frames a resampling sink rings around the level at the edge.)
    const auto gap = rec.first_frame(0.25f, *first + 16, true);
    if (gap) { EXPECT_GE(*gap, *first + kSpan) << "a gap " << double(*gap - *first) / 44100 << " s after the first sound"; }
}

// With nothing to play the output corks its stream (on PipeWire: makes it inactive) and its
// thread sleeps; a start wakes it.
TEST_F(PulseCore, AnOutputWithNothingToPlaySleeps)
{
    Mixer mixer;
    auto out = open_output(mixer);
    ASSERT_TRUE(out);
    auto stream = open_stream(fixture("level25.wav"));
    ASSERT_TRUE(stream);
    ASSERT_TRUE(mixer.attach(stream.get()));
    StampedRecorder rec("cartea", 20);
    stream->play(mixer.next_frame());
    out->wake();
    // 3 s of sound, then its queue plays out.
    ASSERT_TRUE(engine_test::wait_until([&] { return stream->ended(); }, 5000ms));
    ASSERT_TRUE(engine_test::wait_until([&] { return sink_inputs().find("Corked: yes") != std::string::npos; }, 2000ms))
        << sink_inputs();
    // The last answers of the server (the stream's new state) settle first.
    long before = switches_of(output_thread());
    ASSERT_GE(before, 0);
    ASSERT_TRUE(engine_test::wait_until([&] {
        const long now = switches_of(output_thread());
        return std::exchange(before, now) == now;
    }, 3000ms, 300ms));
    std::this_thread::sleep_for(1000ms);
    EXPECT_EQ(switches_of(output_thread()), before) << "the idle output thread woke";

    ASSERT_TRUE(stream->seek(0, mixer));
    stream->wait_buffered(kQueueFrames, 2000ms); // as the engine's Play waits for its cushion
    stream->play(mixer.next_frame());
    out->wake();
    EXPECT_TRUE(engine_test::wait_until([&] { return sink_inputs().find("Corked: no") != std::string::npos; }, 1000ms));
    const std::size_t from = rec.frames();
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(rec.first_frame(0.25f, from)) << "no sound after the wake-up";
    mixer.detach(stream.get());
}
