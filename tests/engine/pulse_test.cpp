// The engine on a real sound server: a private PulseAudio with null sinks
// Carte_A and Carte_B (scripts/test-env/pulse.sh), each sink's monitor
// recorded with parec to prove which card sounded. The same cases run on a private PipeWire
// (scripts/test-env/pipewire.sh), natively or through its PulseAudio service:
// ONDELYS_TEST_DRIVER names the output the walk must report ("pulse" unless set),
// ONDELYS_TEST_OUTPUT what ONDELYS_AUDIO_OUTPUT asks for, ONDELYS_TEST_RESTART the command
// that restarts the server.
#include "engine_api.h"
#include "engine_test_support.h"
#include "pulse_sinks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <unistd.h>

using engine_test::EngineApi;
using engine_test::fixture;
using namespace std::chrono_literals;

namespace {

std::string env_or(const char *name, const std::string &fallback)
{
    const char *value = std::getenv(name);
    return value && *value ? value : fallback;
}
const std::string kDriver = env_or("ONDELYS_TEST_DRIVER", "pulse");
// Kills the server and starts it again with its own two sinks; with an argument, that many
// seconds later.
const std::string kRestart =
    env_or("ONDELYS_TEST_RESTART", std::string(ENGINE_TEST_DIR) + "/../../scripts/test-env/pulse.sh restart");

using engine_test::load_sink;
using engine_test::Recorder;
using engine_test::RuntimeSink;
using engine_test::shell;
using engine_test::wait_until;

class Pulse : public ::testing::Test {
protected:
    const EngineApi &api = EngineApi::get();
    std::filesystem::path dir;

    void SetUp() override
    {
        ASSERT_TRUE(std::getenv("PULSE_SERVER")) << "run through scripts/test-env/pulse.sh";
        if (const char *output = std::getenv("ONDELYS_TEST_OUTPUT"))
            setenv("ONDELYS_AUDIO_OUTPUT", output, 1);
        else
            unsetenv("ONDELYS_AUDIO_OUTPUT");
        dir = engine_test::make_temp_dir("ondelys-pulse-rec");
    }

    void TearDown() override
    {
        for (int d = 0; d < 8; ++d)
            if (api.BASS_SetDevice(d)) api.BASS_Free();
        std::filesystem::remove_all(dir);
    }

    // The device number of the output with this description, or -1.
    int device_named(const std::string &name) const
    {
        AudioDeviceInfo info{};
        for (int d = 0; api.BASS_GetDeviceInfo(d, &info); ++d)
            if (name == info.name) return d;
        return -1;
    }

    uint32_t stream_on(int device, const char *file) const
    {
        if (!api.BASS_SetDevice(device) && !api.BASS_Init(device, 44100, 0, nullptr, nullptr)) return 0;
        return api.open(fixture(file));
    }
};

} // namespace

TEST_F(Pulse, EachStreamIsHeardOnItsOwnSinkOnly)
{
    const int a = device_named("Carte_A"), b = device_named("Carte_B");
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    const uint32_t quiet = stream_on(a, "level25.wav");
    const uint32_t loud = stream_on(b, "level50.wav");
    ASSERT_NE(quiet, 0u);
    ASSERT_NE(loud, 0u);
    Recorder rec_a("cartea", dir / "a.raw"), rec_b("carteb", dir / "b.raw");
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(api.BASS_ChannelPlay(quiet, 0));
    ASSERT_TRUE(api.BASS_ChannelPlay(loud, 0));
    std::this_thread::sleep_for(1200ms);
    rec_a.stop();
    rec_b.stop();
    EXPECT_GT(rec_a.frames_at(0.25f), 22050u);
    EXPECT_EQ(rec_a.frames_at(0.5f), 0u);
    EXPECT_GT(rec_b.frames_at(0.5f), 22050u);
    EXPECT_EQ(rec_b.frames_at(0.25f), 0u);
}

TEST_F(Pulse, SinkAddedAtRunTimeAppearsInTheNextWalk)
{
    ASSERT_EQ(device_named("Carte_D"), -1);
    const std::string module = load_sink("carted", "Carte_D");
    ASSERT_FALSE(module.empty());
    EXPECT_TRUE(wait_until([&] { return device_named("Carte_D") > 0; }, 3000ms));
    EXPECT_GT(device_named("Carte_A"), 0);
    shell("pactl unload-module " + module);
    EXPECT_TRUE(wait_until([&] { return device_named("Carte_D") == -1; }, 3000ms));
}

TEST_F(Pulse, StreamStopsWhenItsSinkGoesAndSoundsNowhereElse)
{
    RuntimeSink sink("cartec", "Carte_C");
    ASSERT_TRUE(sink.loaded());
    int c = -1;
    ASSERT_TRUE(wait_until([&] { return (c = device_named("Carte_C")) > 0; }, 3000ms));
    const uint32_t s = stream_on(c, "level25.wav");
    ASSERT_NE(s, 0u);
    Recorder rec_a("cartea", dir / "a.raw"), rec_b("carteb", dir / "b.raw"), rec_c("cartec", dir / "c.raw");
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(api.BASS_ChannelPlay(s, 0));
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(api.BASS_ChannelIsActive(s), uint32_t(AUDIO_ACTIVE_PLAYING));
    rec_c.stop();
    EXPECT_GT(rec_c.frames_at(0.25f), 4410u);

    ASSERT_TRUE(sink.unload());
    EXPECT_TRUE(wait_until([&] { return api.BASS_ChannelIsActive(s) == AUDIO_ACTIVE_STOPPED; }, 3000ms));
    std::this_thread::sleep_for(1000ms);
    rec_a.stop();
    rec_b.stop();
    EXPECT_EQ(rec_a.frames_at(0.25f), 0u); // never moved to another card
    EXPECT_EQ(rec_b.frames_at(0.25f), 0u);
    EXPECT_FALSE(api.BASS_ChannelPlay(s, 0));
    EXPECT_EQ(api.BASS_ErrorGetCode(), AUDIO_ERROR_DEVICE);
}

// Unplugging a card moves the numbers of the cards after it: an open device answers
// to its card's new number, and a card that went away and came back opens afresh.
TEST_F(Pulse, OpenDevicesFollowTheirCardWhenNumbersMove)
{
    RuntimeSink first("cartef", "Carte_F"), second("carteg", "Carte_G");
    ASSERT_TRUE(first.loaded() && second.loaded());
    int f = -1, g = -1;
    ASSERT_TRUE(wait_until([&] { return (f = device_named("Carte_F")) > 0 && (g = device_named("Carte_G")) > f; },
                           3000ms));
    const uint32_t quiet = stream_on(g, "level25.wav");
    ASSERT_NE(quiet, 0u);
    ASSERT_TRUE(api.BASS_ChannelPlay(quiet, 0));

    ASSERT_TRUE(first.unload());
    ASSERT_TRUE(wait_until([&] { return device_named("Carte_F") == -1; }, 3000ms));
    const int moved = device_named("Carte_G");
    ASSERT_EQ(moved, g - 1);
    {
        Recorder rec_g("carteg", dir / "g.raw");
        std::this_thread::sleep_for(300ms);
        // The number Carte_G has now reaches the device already open on it.
        ASSERT_TRUE(api.BASS_SetDevice(moved));
        EXPECT_FALSE(api.BASS_Init(moved, 44100, 0, nullptr, nullptr));
        EXPECT_EQ(api.BASS_ErrorGetCode(), AUDIO_ERROR_ALREADY);
        const uint32_t loud = api.open(fixture("level50.wav"));
        ASSERT_NE(loud, 0u);
        ASSERT_TRUE(api.BASS_ChannelPlay(loud, 0));
        std::this_thread::sleep_for(700ms);
        rec_g.stop();
        EXPECT_GT(rec_g.frames_at(0.75f), 4410u); // both streams on the one card
        EXPECT_EQ(api.BASS_ChannelIsActive(quiet), uint32_t(AUDIO_ACTIVE_PLAYING));
    }

    ASSERT_TRUE(second.unload());
    EXPECT_TRUE(wait_until([&] { return api.BASS_ChannelIsActive(quiet) == AUDIO_ACTIVE_STOPPED; }, 3000ms));
    // A walk between going and coming back, as the player's device check makes: SDL
    // forgets a removed output only then, and would name the returning one "Carte_G (2)".
    ASSERT_TRUE(wait_until([&] { return device_named("Carte_G") == -1; }, 3000ms));
    second.load("Carte_G");
    ASSERT_TRUE(second.loaded());
    int back = -1;
    ASSERT_TRUE(wait_until([&] { return (back = device_named("Carte_G")) > 0; }, 3000ms));
    // The lost output answers to no number: the card comes back as a fresh device.
    ASSERT_TRUE(api.BASS_Init(back, 44100, 0, nullptr, nullptr));
    const uint32_t again = api.open(fixture("level50.wav"));
    ASSERT_NE(again, 0u);
    Recorder rec_back("carteg", dir / "back.raw");
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(api.BASS_ChannelPlay(again, 0));
    std::this_thread::sleep_for(700ms);
    rec_back.stop();
    EXPECT_GT(rec_back.frames_at(0.5f), 4410u);
    EXPECT_EQ(api.BASS_ChannelIsActive(quiet), uint32_t(AUDIO_ACTIVE_STOPPED));
    EXPECT_TRUE(api.BASS_StreamFree(quiet)); // a lost device's handles stay valid until freed
}

// The sound server holds a deep queue; a start rewrites its part not heard yet, so it
// sounds just after the position read at the same moment, within 30 ms. One anchored to a
// position of the playing stream sounds there, to the frame: a crossfade begins on its mark.
TEST_F(Pulse, StartsSoundAsEarlyAsTheyCanOrOnTheirAnchor)
{
    const int a = device_named("Carte_A");
    ASSERT_GT(a, 0);
    // Left: a track that carries its own time in its level; right: what is started.
    const std::string ramp = (dir / "ramp.wav").string(), tone = (dir / "right.wav").string();
    ASSERT_EQ(shell("ffmpeg -nostdin -v error -y -f lavfi -i 'aevalsrc=0.2+0.1*t|0:s=44100:d=8' -c:a pcm_f32le " + ramp), 0);
    ASSERT_EQ(shell("ffmpeg -nostdin -v error -y -f lavfi -i 'aevalsrc=0|0.5:s=44100:d=3' -c:a pcm_f32le " + tone), 0);
    ASSERT_TRUE(api.BASS_SetDevice(a) || api.BASS_Init(a, 44100, 0, nullptr, nullptr));
    const uint32_t outgoing = api.open(ramp);
    ASSERT_NE(outgoing, 0u);
    Recorder rec("cartea", dir / "start.raw", 500);
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(api.BASS_ChannelPlay(outgoing, 0));
    struct Start {
        double read_at;   // seconds of the ramp read just before the start
        double anchor;    // 0: none; else seconds of the ramp it is anchored to
    };
    std::vector<Start> starts;
    const auto waits = {500ms, 730ms, 870ms, 630ms, 790ms, 910ms};
    int k = 0;
    for (const auto wait : waits) {
        const uint32_t start = api.open(tone);
        ASSERT_NE(start, 0u);
        std::this_thread::sleep_for(wait);
        const double read_at = double(api.BASS_ChannelGetPosition(outgoing, AUDIO_POS_BYTE)) / 352800;
        const double anchor = k++ % 2 ? std::floor((read_at + 0.25) * 44100) / 44100 : 0.0;
        if (anchor > 0) { ASSERT_TRUE(api.BASS_ChannelAnchorCommands(outgoing, uint64_t(anchor * 44100) * 8)); }
        ASSERT_TRUE(api.BASS_ChannelPlay(start, 0));
        ASSERT_TRUE(api.BASS_ChannelAnchorCommands(0, 0));
        starts.push_back({read_at, anchor});
        std::this_thread::sleep_for(400ms);
        api.BASS_StreamFree(start); // silent again well before the next start
    }
    std::this_thread::sleep_for(500ms);
    rec.stop();
    api.BASS_StreamFree(outgoing);

    // Where each start sounds, what the ramp was at.
    const std::vector<float> s = rec.samples();
    std::vector<double> heard_at;
    for (std::size_t f = 2; f + 1 < s.size(); f += 2)
        if (s[f + 1] != 0.0f && s[f - 1] == 0.0f && s[f - 2] != 0.0f) heard_at.push_back((s[f] - 0.2) / 0.1);
    ASSERT_EQ(heard_at.size(), starts.size());
    constexpr double kTarget = 0.030, kStep = 0.003; // the sink's 16 bits read the ramp in 0.3 ms steps
    for (std::size_t i = 0; i < starts.size(); ++i) {
        if (starts[i].anchor > 0) {
            EXPECT_NEAR(heard_at[i], starts[i].anchor, kStep) << "anchored start " << i;
        } else {
            EXPECT_GE(heard_at[i], starts[i].read_at - kStep) << "start " << i;
            EXPECT_LE(heard_at[i], starts[i].read_at + kTarget) << "start " << i;
        }
    }
}

// Between two of the card's long blocks a playing stream's position moves on with the
// clock, as what is heard does, instead of standing still and then jumping a block. Each
// block's arrival and a machine that stops now and then leave a few reads off the pace.
TEST_F(Pulse, PositionsMoveOnSmoothlyBetweenBlocks)
{
    const uint32_t stream = stream_on(device_named("Carte_A"), "level25.wav");
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(api.BASS_ChannelPlay(stream, 0));
    std::this_thread::sleep_for(300ms);
    using Clock = std::chrono::steady_clock;
    const auto seconds_of = [&] { return double(api.BASS_ChannelGetPosition(stream, AUDIO_POS_BYTE)) / 352800; };
    const auto began = Clock::now();
    const double first = seconds_of();
    double last = first;
    auto last_at = began;
    int reads = 0, on_pace = 0;
    while (Clock::now() - began < 1500ms) {
        std::this_thread::sleep_for(10ms);
        const auto now = Clock::now();
        const double pos = seconds_of();
        const double elapsed = std::chrono::duration<double>(now - last_at).count();
        EXPECT_GE(pos, last) << "backwards";
        ++reads;
        on_pace += std::fabs((pos - last) - elapsed) < 0.005;
        last = pos;
        last_at = now;
    }
    // Standing still and jumping a block would leave next to none on the pace.
    EXPECT_GE(on_pace, reads / 2) << "of " << reads << " reads";
    EXPECT_GT(last - first, 1.0);
    api.BASS_StreamFree(stream);
}

// What a key starts, stops or changes is heard within 30 ms (the median of five of each;
// each within 60 ms on a loaded machine), on an output asleep as on one playing: the
// sound server's queue is rewritten from just after what is heard.
TEST_F(Pulse, StartsStopsAndVolumeStepsAreHeardAtOnce)
{
    const int a = device_named("Carte_A");
    ASSERT_GT(a, 0);
    ASSERT_TRUE(api.BASS_SetDevice(a) || api.BASS_Init(a, 44100, 0, nullptr, nullptr));
    engine_test::StampedRecorder rec("cartea");
    std::this_thread::sleep_for(300ms);
    enum class Act { StartAsleep, StartOver, Stop, Volume };
    struct Case {
        const char *what;
        Act act;
        float heard; // the level that shows the change
    } cases[] = {{"start on a sleeping output", Act::StartAsleep, 0.25f},
                 {"start over another stream", Act::StartOver, 0.75f},
                 {"stop", Act::Stop, 0.25f},
                 {"volume step", Act::Volume, 0.25f}};
    for (const Case &c : cases) {
        std::vector<double> ms;
        for (int trial = 0; trial < 5; ++trial) {
            const uint32_t bed = api.open(fixture("level25.wav")), loud = api.open(fixture("level50.wav"));
            ASSERT_TRUE(bed && loud);
            if (c.act == Act::StartAsleep) {
                std::this_thread::sleep_for(700ms); // the last trial's sound played out: corked
            } else {
                if (c.act != Act::Volume) { ASSERT_TRUE(api.BASS_ChannelPlay(bed, 0)); }
                if (c.act != Act::StartOver) { ASSERT_TRUE(api.BASS_ChannelPlay(loud, 0)); }
                std::this_thread::sleep_for(std::chrono::milliseconds(300 + 37 * trial));
            }
            const std::size_t from = rec.frames();
            const auto given = engine_test::StampedRecorder::Clock::now();
            switch (c.act) {
            case Act::StartAsleep: ASSERT_TRUE(api.BASS_ChannelPlay(bed, 0)); break;
            case Act::StartOver: ASSERT_TRUE(api.BASS_ChannelPlay(loud, 0)); break;
            case Act::Stop: ASSERT_TRUE(api.BASS_ChannelStop(loud)); break;
            case Act::Volume: ASSERT_TRUE(api.BASS_ChannelSetAttribute(loud, AUDIO_ATTRIB_VOL, 0.5f)); break;
            }
            std::this_thread::sleep_for(250ms);
            const auto frame = rec.first_frame(c.heard, from);
            ASSERT_TRUE(frame) << c.what << ": never heard";
            ms.push_back(std::chrono::duration<double, std::milli>(rec.played_at(*frame) - given).count());
            api.BASS_StreamFree(bed);
            api.BASS_StreamFree(loud);
        }
        std::sort(ms.begin(), ms.end());
        std::string all;
        for (double m : ms) all += std::to_string(m).substr(0, 5) + " ";
        EXPECT_LE(ms[2], 30.0) << c.what << " (ms): " << all;
        EXPECT_LE(ms.back(), 60.0) << c.what << " (ms): " << all;
        std::printf("%s: %s ms\n", c.what, all.c_str());
    }
}

// The walk lists the server's sinks by their descriptions, as the desktop's sound settings
// show them, marks the server's default, and tells apart two sinks of one description.
TEST_F(Pulse, TheWalkNamesSinksAsTheDesktopDoesAndMarksTheDefault)
{
    const auto walk = [&] {
        std::vector<std::pair<std::string, uint32_t>> out;
        AudioDeviceInfo info{};
        for (int d = 0; api.BASS_GetDeviceInfo(d, &info); ++d) {
            out.emplace_back(info.name, info.flags);
            EXPECT_EQ(info.driver, kDriver);
        }
        return out;
    };
    const auto flags_of = [](const auto &listed, const std::string &name) {
        for (const auto &[n, f] : listed)
            if (n == name) return int(f);
        return -1;
    };
    for (const char *sink : {"carteb", "cartea"}) {
        ASSERT_EQ(shell(std::string("pactl set-default-sink ") + sink), 0);
        // The server's news reaches the engine a moment after pactl returns.
        const std::string marked = std::string(sink) == "carteb" ? "Carte_B" : "Carte_A";
        EXPECT_TRUE(wait_until([&] { return flags_of(walk(), marked) & AUDIO_DEVICE_DEFAULT; }, 1000ms, 1ms));
        const auto listed = walk();
        ASSERT_GE(listed.size(), 3u);
        EXPECT_EQ(listed[0].first, "Sortie par défaut");
        EXPECT_EQ(listed[0].second, uint32_t(AUDIO_DEVICE_ENABLED));
        const bool b = std::string(sink) == "carteb";
        EXPECT_EQ(flags_of(listed, "Carte_A"), int(AUDIO_DEVICE_ENABLED | (b ? 0 : AUDIO_DEVICE_DEFAULT))) << sink;
        EXPECT_EQ(flags_of(listed, "Carte_B"), int(AUDIO_DEVICE_ENABLED | (b ? AUDIO_DEVICE_DEFAULT : 0))) << sink;
    }
    const std::string twin = load_sink("carteatwin", "Carte_A");
    ASSERT_FALSE(twin.empty());
    EXPECT_TRUE(wait_until([&] { return flags_of(walk(), "Carte_A (2)") == int(AUDIO_DEVICE_ENABLED); }, 1000ms, 1ms));
    shell("pactl unload-module " + twin);
    EXPECT_TRUE(wait_until([&] { return flags_of(walk(), "Carte_A (2)") == -1; }, 1000ms, 1ms));
}

// A sound server that goes away and comes back (a crash, a restart): the stream playing on
// the default output is heard again within 3 s, still playing, with nothing asked of the player.
TEST_F(Pulse, AStreamPlaysOnWhenTheServerComesBack)
{
    const std::string long_level = (dir / "long.wav").string();
    ASSERT_EQ(shell("ffmpeg -nostdin -v error -y -f lavfi -i 'aevalsrc=0.25|0.25:s=44100:d=12' -c:a pcm_f32le " + long_level), 0);
    ASSERT_TRUE(api.BASS_SetDevice(0) || api.BASS_Init(0, 44100, 0, nullptr, nullptr));
    const uint32_t s = api.open(long_level);
    ASSERT_NE(s, 0u);
    ASSERT_TRUE(api.BASS_ChannelPlay(s, 0));
    std::this_thread::sleep_for(700ms);
    const auto gone = std::chrono::steady_clock::now();
    ASSERT_EQ(shell(kRestart), 0);
    engine_test::StampedRecorder rec("cartea", 20);
    ASSERT_TRUE(wait_until([&] { return rec.first_frame(0.25f, 0).has_value(); }, 4000ms)) << "never heard again";
    const double back = std::chrono::duration<double>(rec.played_at(*rec.first_frame(0.25f, 0)) - gone).count();
    EXPECT_LT(back, 3.0) << "heard again " << back << " s after the server went";
    EXPECT_EQ(api.BASS_ChannelIsActive(s), uint32_t(AUDIO_ACTIVE_PLAYING));
    std::printf("heard again %.3f s after the server went\n", back);
    api.BASS_StreamFree(s);
}

// A sound server away for a while, however long (a crash, then a restart by hand): the
// device stays open, the stream stands where it was heard, and once the server is back it
// is heard again within 2 s, on from where it was heard, nothing skipped, nothing asked of
// the player. The outage is told: away while it lasts, counted once.
TEST_F(Pulse, AStreamPlaysOnFromWhereItWasHeardHoweverLongTheServerIsAway)
{
    const std::string ramp = (dir / "ramp.wav").string();
    // The right channel carries the track's own time: 0.5 * t / 64.
    ASSERT_EQ(shell("ffmpeg -nostdin -v error -y -f lavfi -i 'aevalsrc=0.5|0.5*t/64:s=44100:d=40' -c:a pcm_f32le " + ramp), 0);
    const int a = device_named("Carte_A");
    ASSERT_GT(a, 0);
    ASSERT_TRUE(api.BASS_SetDevice(a) || api.BASS_Init(a, 44100, 0, nullptr, nullptr));
    const auto seconds_at = [](const std::vector<float> &s, std::size_t frame) { return 64.0 * s[2 * frame + 1] / s[2 * frame]; };
    for (const int away : {2, 5, 10}) {
        SCOPED_TRACE("away " + std::to_string(away) + " s");
        const uint32_t s = api.open(ramp);
        ASSERT_NE(s, 0u);
        uint32_t outages_before = 0;
        EXPECT_EQ(api.BASS_GetServerState(&outages_before), 0);
        std::optional<engine_test::StampedRecorder> before(std::in_place, "cartea", 5);
        ASSERT_TRUE(wait_until([&] { return before->frames() > 4410; }, 3000ms)) << "parec records nothing";
        ASSERT_TRUE(api.BASS_ChannelPlay(s, 0));
        ASSERT_TRUE(wait_until([&] { return before->first_frame(0.5f, 0).has_value(); }, 2000ms));
        std::this_thread::sleep_for(1000ms);
        std::thread restart([&] {
            shell(kRestart + " " + std::to_string(away));
        });
        EXPECT_TRUE(wait_until([&] { return api.BASS_GetServerState(nullptr) == 1; }, 2000ms)) << "the outage is not told";
        before->stop();
        const std::vector<float> heard = before->samples();
        std::size_t last = heard.size() / 2;
        while (last > 0 && std::fabs(heard[2 * (last - 1)] - 0.5f) > 0.01f) --last;
        ASSERT_GT(last, 0u) << "nothing heard before the server went";
        const double heard_until = seconds_at(heard, last - 1);
        // While it is away the stream stands where it was heard.
        std::this_thread::sleep_for(std::chrono::milliseconds(away * 1000 / 2));
        EXPECT_EQ(api.BASS_ChannelIsActive(s), uint32_t(AUDIO_ACTIVE_PLAYING));
        EXPECT_NEAR(api.BASS_ChannelBytes2Seconds(s, api.BASS_ChannelGetPosition(s, AUDIO_POS_BYTE)), heard_until, 0.2);
        restart.join();
        const auto back = std::chrono::steady_clock::now();
        engine_test::StampedRecorder after("cartea", 5);
        // The device's stream is on the server again at its next look (every 200 ms).
        EXPECT_TRUE(wait_until([&] { return api.BASS_GetServerState(nullptr) == 0; }, 500ms)) << "not back on the server";
        ASSERT_TRUE(wait_until([&] { return after.first_frame(0.5f, 0).has_value(); }, 4000ms)) << "never heard again";
        const std::size_t first = *after.first_frame(0.5f, 0);
        const double late = std::chrono::duration<double>(after.played_at(first) - back).count();
        // A null sink just loaded plays nothing of any client for its first cycle, up to 2 s
        // (the test server's keep-alive streams wait as long): the rest is its margin.
        EXPECT_LT(late, 2.3) << "heard again " << late << " s after the server was back";
        ASSERT_TRUE(wait_until([&] { return after.frames() > first + 4410; }, 2000ms));
        const std::vector<float> resumed = after.samples();
        const double from = seconds_at(resumed, first);
        EXPECT_NEAR(from, heard_until, 0.1) << "heard until " << heard_until << " s, on from " << from << " s";
        uint32_t outages = 0;
        api.BASS_GetServerState(&outages);
        EXPECT_EQ(outages, outages_before + 1);
        EXPECT_EQ(api.BASS_ChannelIsActive(s), uint32_t(AUDIO_ACTIVE_PLAYING));
        std::printf("away %d s: heard again %.3f s after its return, %+.3f s from where it was heard\n", away, late,
                    from - heard_until);
        api.BASS_StreamFree(s);
    }
}

// A server that comes back without the card a device is open on: while it is away the
// device stays open and its stream plays on; once the server answers without the card the
// device is lost, as a card unplugged, its stream stopped, and the outage is over.
TEST_F(Pulse, ADeviceIsLostOnlyOnceTheServerAnswersWithoutItsCard)
{
    const std::string long_level = (dir / "long.wav").string();
    ASSERT_EQ(shell("ffmpeg -nostdin -v error -y -f lavfi -i 'aevalsrc=0.25|0.25:s=44100:d=20' -c:a pcm_f32le " + long_level), 0);
    RuntimeSink sink("cartec", "Carte_C");
    ASSERT_TRUE(sink.loaded());
    int c = -1;
    ASSERT_TRUE(wait_until([&] { return (c = device_named("Carte_C")) > 0; }, 3000ms));
    ASSERT_TRUE(api.BASS_SetDevice(c) || api.BASS_Init(c, 44100, 0, nullptr, nullptr));
    const uint32_t s = api.open(long_level);
    ASSERT_NE(s, 0u);
    ASSERT_TRUE(api.BASS_ChannelPlay(s, 0));
    std::this_thread::sleep_for(500ms);
    std::thread restart([&] { shell(kRestart + " 2"); });
    EXPECT_TRUE(wait_until([&] { return api.BASS_GetServerState(nullptr) == 1; }, 2000ms)) << "the outage is not told";
    std::this_thread::sleep_for(1000ms);
    EXPECT_EQ(api.BASS_ChannelIsActive(s), uint32_t(AUDIO_ACTIVE_PLAYING)) << "lost while the server was away";
    restart.join();
    sink.forget();
    // The card may take a while to be listed after the socket is up: 3 s, then lost.
    EXPECT_TRUE(wait_until([&] { return api.BASS_ChannelIsActive(s) == AUDIO_ACTIVE_STOPPED; }, 5000ms));
    EXPECT_EQ(api.BASS_GetServerState(nullptr), 0) << "a lost card still counts as the server away";
    api.BASS_StreamFree(s);
}

// A track's end is queued ahead of what is heard: it plays, its position moving on, until
// its last frame is heard (within 30 ms), and a stop just before its end silences it at once.
TEST_F(Pulse, AnEndQueuedAheadPlaysUntilHeardAndAStopStillSilencesIt)
{
    const int a = device_named("Carte_A");
    ASSERT_GT(a, 0);
    ASSERT_TRUE(api.BASS_SetDevice(a) || api.BASS_Init(a, 44100, 0, nullptr, nullptr));
    engine_test::StampedRecorder rec("cartea");
    std::this_thread::sleep_for(300ms);
    using Clock = engine_test::StampedRecorder::Clock;
    const auto ms_between = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
    };
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped before its end" : "played to its end");
        const uint32_t s = api.open(fixture("level25.wav"));
        ASSERT_NE(s, 0u);
        const uint64_t length = api.BASS_ChannelGetLength(s, AUDIO_POS_BYTE);
        const uint64_t left = 352800 * 3 / 10; // 0.3 s, less than the queue holds
        ASSERT_TRUE(api.BASS_ChannelSetPosition(s, length - left, AUDIO_POS_BYTE));
        const std::size_t from = rec.frames();
        ASSERT_TRUE(api.BASS_ChannelPlay(s, 0));
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(api.BASS_ChannelIsActive(s), uint32_t(AUDIO_ACTIVE_PLAYING)) << "its end is not heard yet";
        const uint64_t pos = api.BASS_ChannelGetPosition(s, AUDIO_POS_BYTE);
        EXPECT_LT(pos, length - left / 2) << "the position runs with what is heard";
        EXPECT_GT(pos, length - left);
        Clock::time_point ended{};
        if (stop) {
            ended = Clock::now();
            ASSERT_TRUE(api.BASS_ChannelStop(s));
        } else {
            ASSERT_TRUE(wait_until([&] { return api.BASS_ChannelIsActive(s) == AUDIO_ACTIVE_STOPPED; }, 1000ms, 1ms));
            ended = Clock::now();
            EXPECT_EQ(api.BASS_ChannelGetPosition(s, AUDIO_POS_BYTE), length);
        }
        std::this_thread::sleep_for(300ms);
        const auto first = rec.first_frame(0.25f, from);
        ASSERT_TRUE(first);
        // (Past the few frames a resampling sink rings around the level at the edge.)
        const auto silent = rec.first_frame(0.25f, *first + 16, true);
        ASSERT_TRUE(silent);
        if (stop) {
            EXPECT_LT(*silent - *first, std::size_t(44100 * 3 / 10) - 441) << "it played to its end";
            EXPECT_LE(ms_between(ended, rec.played_at(*silent)), 30.0) << "the stop was heard late";
        } else {
            // A sink that resamples (PipeWire's runs at 48 kHz) blurs each edge by a few frames.
            EXPECT_NEAR(double(*silent - *first), 44100 * 0.3, 6.0) << "every frame of it was heard: " << *silent - *first;
            EXPECT_LE(std::abs(ms_between(ended, rec.played_at(*silent))), 30.0) << "stopped before or after its end was heard";
        }
        api.BASS_StreamFree(s);
    }
}

// The first play after start-up, each case alone in a fresh process (its own ctest): the
// output's first stream on a server that has been idle. The whole of a 10 s tone is heard,
// no silence in it over 20 ms, and a stop of it is heard at once.
TEST_F(Pulse, FirstPlayAfterStartUp)
{
    const char *which = std::getenv("ONDELYS_TEST_FIRST_PLAY");
    if (!which) GTEST_SKIP() << "run alone, with ONDELYS_TEST_FIRST_PLAY=whole or stop";
    const bool stop = std::string(which) == "stop";
    const std::string tone = (dir / "tone.wav").string();
    ASSERT_EQ(shell("ffmpeg -nostdin -v error -y -f lavfi -i 'aevalsrc=0.25|0.25:s=44100:d=10' -c:a pcm_f32le " + tone), 0);
    const int a = device_named("Carte_A");
    ASSERT_GT(a, 0);
    ASSERT_TRUE(api.BASS_Init(a, 44100, 0, nullptr, nullptr));
    engine_test::StampedRecorder rec("cartea", 20);
    // As a player started a few seconds before its first key (the longer the wait, the
    // further a clock that ran meanwhile would put the start ahead).
    std::this_thread::sleep_for(4000ms);
    const uint32_t s = api.open(tone);
    ASSERT_NE(s, 0u);
    const std::size_t from = rec.frames();
    ASSERT_TRUE(api.BASS_ChannelPlay(s, 0));
    using Clock = engine_test::StampedRecorder::Clock;
    if (stop) {
        std::this_thread::sleep_for(1000ms);
        const auto given = Clock::now();
        ASSERT_TRUE(api.BASS_ChannelStop(s));
        std::this_thread::sleep_for(500ms);
        const auto first = rec.first_frame(0.25f, from);
        ASSERT_TRUE(first) << "never heard";
        const auto silent = rec.first_frame(0.25f, *first, true);
        ASSERT_TRUE(silent);
        const double ms = std::chrono::duration<double, std::milli>(rec.played_at(*silent) - given).count();
        EXPECT_LE(ms, 60.0) << "the first stop was heard " << ms << " ms after it";
        std::printf("first stop heard after %.1f ms\n", ms);
    } else {
        ASSERT_TRUE(wait_until([&] { return api.BASS_ChannelIsActive(s) == AUDIO_ACTIVE_STOPPED; }, 14000ms, 10ms));
        std::this_thread::sleep_for(300ms);
        rec.stop();
        const auto first = rec.first_frame(0.25f, from);
        ASSERT_TRUE(first) << "never heard";
        // The longest run of anything else from the first frame heard to the last.
        std::size_t heard = 0, longest = 0, last = *first;
        for (std::size_t f = *first; rec.first_frame(0.25f, f).has_value();) {
            const std::size_t next = *rec.first_frame(0.25f, f);
            longest = std::max(longest, next - f);
            const auto gap = rec.first_frame(0.25f, next, true);
            const std::size_t end = gap ? *gap : rec.frames();
            heard += end - next;
            last = end;
            f = end;
        }
        EXPECT_LE(longest, std::size_t(441 * 2)) << "a silence of " << double(longest) / 44.1 << " ms";
        EXPECT_GE(heard, std::size_t(44100 * 10 - 882)) << "heard " << double(heard) / 44100 << " s of 10";
        // Nothing played twice: from first to last no longer than the tone and a short gap or two.
        EXPECT_LE(last - *first, std::size_t(44100 * 10 + 2 * 882)) << "over " << double(last - *first) / 44100 << " s";
        std::printf("first play: %.3f s heard, longest silence %.1f ms\n", double(heard) / 44100, double(longest) / 44.1);
    }
    api.BASS_StreamFree(s);
}
