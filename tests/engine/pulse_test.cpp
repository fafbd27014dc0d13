// The engine on a real sound server: a private PulseAudio with null sinks
// Carte_A and Carte_B (scripts/test-env/pulse.sh), each sink's monitor
// recorded with parec to prove which card sounded.
#include "engine_api.h"
#include "engine_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using engine_test::EngineApi;
using engine_test::fixture;
using namespace std::chrono_literals;

extern char **environ;

namespace {

using engine_test::wait_until;

// A parec recording of one sink's monitor, as float frames.
class Recorder {
public:
    Recorder(const std::string &sink, const std::filesystem::path &file) : file_(file)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string device = "--device=" + sink + ".monitor";
        const char *argv[] = {"parec", device.c_str(), "--format=float32le", "--rate=44100", "--channels=2",
                              "--latency-msec=20", nullptr};
        posix_spawnp(&pid_, "parec", &actions, nullptr, const_cast<char **>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Recorder() { stop(); }

    void stop()
    {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    // Frames whose left channel is within 0.01 of `level`.
    std::size_t frames_at(float level) const
    {
        std::FILE *f = std::fopen(file_.c_str(), "rb");
        if (!f) return 0;
        std::size_t count = 0;
        float frame[2];
        while (std::fread(frame, sizeof frame, 1, f) == 1) count += std::fabs(frame[0] - level) < 0.01f;
        std::fclose(f);
        return count;
    }

private:
    std::filesystem::path file_;
    pid_t pid_ = -1;
};

class Pulse : public ::testing::Test {
protected:
    const EngineApi &api = EngineApi::get();
    std::filesystem::path dir;

    void SetUp() override
    {
        ASSERT_TRUE(std::getenv("PULSE_SERVER")) << "run through scripts/test-env/pulse.sh";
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

int shell(const std::string &cmd) { return std::system(cmd.c_str()); }

// Adds a null sink at run time; returns its module number ("" on failure).
std::string load_sink(const std::string &name, const std::string &description)
{
    std::string out;
    const std::string cmd = "pactl load-module module-null-sink sink_name=" + name + " sink_properties=device.description=" + description;
    if (FILE *p = popen(cmd.c_str(), "r")) {
        char buf[64] = {};
        if (std::fgets(buf, sizeof buf, p)) out = buf;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// A null sink loaded at run time with its silent keep-alive stream (an idle null
// sink holds a new stream back for up to 2 s), unloaded on destruction.
class RuntimeSink {
public:
    RuntimeSink(const std::string &name, const std::string &description) : name_(name)
    {
        load(description);
    }
    ~RuntimeSink() { unload(); }

    bool loaded() const { return !module_.empty(); }

    void load(const std::string &description)
    {
        module_ = load_sink(name_, description);
        if (module_.empty()) return;
        const std::string device = "--device=" + name_;
        const char *argv[] = {"pacat", "--playback", device.c_str(), "--latency-msec=20", "--format=s16le",
                              "--rate=44100", "--channels=2", "/dev/zero", nullptr};
        posix_spawnp(&keepalive_, "pacat", nullptr, nullptr, const_cast<char **>(argv), environ);
        std::this_thread::sleep_for(2100ms);
    }

    bool unload()
    {
        if (keepalive_ > 0) {
            kill(keepalive_, SIGTERM);
            waitpid(keepalive_, nullptr, 0);
            keepalive_ = -1;
        }
        if (module_.empty()) return true;
        const bool ok = shell("pactl unload-module " + module_) == 0;
        module_.clear();
        return ok;
    }

private:
    std::string name_, module_;
    pid_t keepalive_ = -1;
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
