// The C API loaded with dlopen from the built library, on the capture
// backend: what each device played is read back from its WAV file.
#include "engine_api.h"
#include "engine_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

using engine_test::EngineApi;
using engine_test::fixture;
using namespace std::chrono_literals;

namespace {

using engine_test::wait_until;

constexpr uint64_t kToneBytes = 3 * 44100 * 8;
bool plugin_loaded = false; // a loaded plug-in stays for the life of the process

class CaptureApi : public ::testing::Test {
protected:
    const EngineApi &api = EngineApi::get();
    std::filesystem::path dir;

    void SetUp() override
    {
        dir = engine_test::make_temp_dir("ondelys-capture");
        setenv("ONDELYS_AUDIO_OUTPUT", ("capture:" + dir.string()).c_str(), 1);
    }

    void TearDown() override
    {
        for (int d = 0; d < 3; ++d)
            if (api.BASS_SetDevice(d)) api.BASS_Free();
        std::filesystem::remove_all(dir);
    }

    void load_plugin()
    {
        ASSERT_NE(api.BASS_PluginLoad(ENGINE_AAC_PLUGIN, 0), 0u);
        plugin_loaded = true;
    }

    std::vector<float> capture(int device) const { return engine_test::read_capture((dir / ("device-" + std::to_string(device) + ".wav")).string()); }

    // Plays `stream` until it stops by itself.
    bool play_to_end(uint32_t stream, std::chrono::milliseconds timeout = 6000ms) const
    {
        if (!api.BASS_ChannelPlay(stream, 0)) return false;
        return wait_until([&] { return api.BASS_ChannelIsActive(stream) == AUDIO_ACTIVE_STOPPED; }, timeout);
    }
};

} // namespace

TEST_F(CaptureApi, DeviceWalkInitAndFree)
{
    AudioDeviceInfo info{};
    const char *names[] = {"Sortie par défaut", "Capture 1", "Capture 2"};
    for (int d = 0; d < 3; ++d) {
        ASSERT_TRUE(api.BASS_GetDeviceInfo(d, &info)) << d;
        EXPECT_STREQ(info.name, names[d]);
        EXPECT_EQ(info.flags & AUDIO_DEVICE_ENABLED, AUDIO_DEVICE_ENABLED);
    }
    EXPECT_FALSE(api.BASS_GetDeviceInfo(3, &info));
    EXPECT_EQ(api.BASS_ErrorGetCode(), AUDIO_ERROR_DEVICE);

    EXPECT_EQ(api.open(fixture("tone_wav.wav")), 0u);
    EXPECT_EQ(api.BASS_ErrorGetCode(), AUDIO_ERROR_NOT_INIT);

    ASSERT_TRUE(api.BASS_Init(-1, 44100, 0, nullptr, nullptr));
    EXPECT_TRUE(std::filesystem::exists(dir / "device-0.wav"));
    EXPECT_FALSE(api.BASS_Init(0, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(api.BASS_ErrorGetCode(), AUDIO_ERROR_ALREADY);
    EXPECT_FALSE(api.BASS_Init(7, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(api.BASS_ErrorGetCode(), AUDIO_ERROR_DEVICE);
    EXPECT_FALSE(api.BASS_SetDevice(2));
    EXPECT_EQ(api.BASS_ErrorGetCode(), AUDIO_ERROR_NOT_INIT);

    // Free releases the current device and the streams made on it.
    ASSERT_TRUE(api.BASS_Init(2, 44100, 0, nullptr, nullptr));
    const uint32_t on2 = api.open(fixture("tone_wav.wav"));
    ASSERT_NE(on2, 0u);
    ASSERT_TRUE(api.BASS_SetDevice(0));
    const uint32_t on0 = api.open(fixture("tone_wav.wav"));
    ASSERT_TRUE(api.BASS_SetDevice(2));
    ASSERT_TRUE(api.BASS_Free());
    EXPECT_FALSE(api.BASS_ChannelPlay(on2, 0));
    EXPECT_EQ(api.BASS_ErrorGetCode(), AUDIO_ERROR_HANDLE);
    EXPECT_FALSE(api.BASS_SetDevice(2));
    EXPECT_TRUE(api.BASS_ChannelPlay(on0, 0));
    EXPECT_EQ(api.BASS_ErrorGetCode(), AUDIO_OK);
}

// A stream created on a thread of its own (a station connecting) goes where that thread
// chose, whatever another thread chooses meanwhile.
TEST_F(CaptureApi, EachThreadKeepsTheDeviceItChose)
{
    ASSERT_TRUE(api.BASS_Init(1, 44100, 0, nullptr, nullptr));
    ASSERT_TRUE(api.BASS_Init(2, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(api.BASS_GetDevice(), 2);

    uint32_t on1 = 0;
    int seen = -1;
    std::thread([&] {
        ASSERT_TRUE(api.BASS_SetDevice(1));
        seen = api.BASS_GetDevice();
        on1 = api.open(fixture("tone_wav.wav"));
    }).join();
    EXPECT_EQ(seen, 1);
    ASSERT_NE(on1, 0u);
    // Here the choice is still 2; a thread that chose nothing takes the last choice made.
    EXPECT_EQ(api.BASS_GetDevice(), 2);
    const uint32_t on2 = api.open(fixture("tone_wav.wav"));
    ASSERT_NE(on2, 0u);
    std::thread([&] { seen = api.BASS_GetDevice(); }).join();
    EXPECT_EQ(seen, 1);

    // Freeing device 1 takes its stream and leaves the other.
    ASSERT_TRUE(api.BASS_SetDevice(1));
    ASSERT_TRUE(api.BASS_Free());
    EXPECT_FALSE(api.BASS_ChannelPlay(on1, 0));
    EXPECT_TRUE(api.BASS_ChannelPlay(on2, 0));
    EXPECT_EQ(api.BASS_GetDevice(), 2);
}

// A decode-only stream needs no device, gives every frame a played stream would, in the
// pieces asked for, then ENDED; it is reached only by GetData and Free.
TEST_F(CaptureApi, ADecodeOnlyStreamGivesEveryFrameOnTheCallingThread)
{
    for (int d = 0; d < 3; ++d)
        if (api.BASS_SetDevice(d)) api.BASS_Free();
    for (const char *name : {"tone_wav.wav", "tone_mp3.mp3", "tone_ogg.ogg"}) {
        SCOPED_TRACE(name);
        const uint32_t s = api.open(fixture(name), AUDIO_SAMPLE_FLOAT | AUDIO_STREAM_DECODE);
        ASSERT_NE(s, 0u) << api.BASS_ErrorGetCode();
        std::vector<float> all, piece(1001 * 2);
        for (;;) {
            // An odd size: only whole frames come back.
            const uint32_t got = api.BASS_ChannelGetData(s, piece.data(), uint32_t(piece.size() * 4 + 5));
            if (got == UINT32_MAX) break;
            ASSERT_EQ(got % 8, 0u);
            all.insert(all.end(), piece.begin(), piece.begin() + got / 4);
        }
        EXPECT_EQ(api.BASS_ErrorGetCode(), AUDIO_ERROR_ENDED);
        EXPECT_LE(std::llabs(int64_t(all.size() * 4) - int64_t(kToneBytes)), 8 * 1152);
        float peak = 0;
        for (float x : all) peak = std::max(peak, std::fabs(x));
        EXPECT_GT(peak, 0.05f);
        EXPECT_EQ(api.BASS_ChannelGetData(s, piece.data(), 8), UINT32_MAX);
        // Not a playing stream: play and the position refuse it.
        EXPECT_FALSE(api.BASS_ChannelPlay(s, 0));
        EXPECT_EQ(api.BASS_ErrorGetCode(), AUDIO_ERROR_HANDLE);
        EXPECT_TRUE(api.BASS_StreamFree(s));
        EXPECT_EQ(api.BASS_ChannelGetData(s, piece.data(), 8), UINT32_MAX);
        EXPECT_EQ(api.BASS_ErrorGetCode(), AUDIO_ERROR_HANDLE);
    }
    EXPECT_EQ(api.open(fixture("missing.wav"), AUDIO_STREAM_DECODE), 0u);
    EXPECT_EQ(api.BASS_ErrorGetCode(), AUDIO_ERROR_OPEN);
}

TEST_F(CaptureApi, LengthsOfTheFourFormatsAreExact)
{
    ASSERT_TRUE(api.BASS_Init(0, 44100, 0, nullptr, nullptr));
    load_plugin();
    for (const char *ext : {"mp3", "m4a", "ogg", "wav"}) {
        // Opened the way the player does: UTF-16 path, non-ASCII name.
        const std::string name = std::string("tone_") + ext + "." + ext;
        const auto copy = dir / (std::string("tonalité été.") + ext);
        std::filesystem::copy_file(fixture(name), copy);
        const std::u16string path16 = std::filesystem::path(copy).u16string();
        const uint32_t s = api.open_utf16(path16);
        ASSERT_NE(s, 0u) << name << " error " << api.BASS_ErrorGetCode();
        const uint64_t length = api.BASS_ChannelGetLength(s, AUDIO_POS_BYTE);
        EXPECT_LE(std::llabs(int64_t(length) - int64_t(kToneBytes)), 8) << name;
        EXPECT_DOUBLE_EQ(api.BASS_ChannelBytes2Seconds(s, length), 3.0) << name;
        EXPECT_EQ(api.BASS_ChannelSeconds2Bytes(s, 1.5), 66150u * 8) << name;
        EXPECT_TRUE(api.BASS_StreamFree(s));
    }
}

TEST_F(CaptureApi, Mp4NeedsThePlugin)
{
    ASSERT_TRUE(api.BASS_Init(0, 44100, 0, nullptr, nullptr));
    if (!plugin_loaded) {
        EXPECT_EQ(api.open(fixture("tone_m4a.m4a")), 0u);
        EXPECT_EQ(api.BASS_ErrorGetCode(), AUDIO_ERROR_FORMAT);
    }
    EXPECT_EQ(api.BASS_PluginLoad(fixture("no-such-plugin.so").c_str(), 0), 0u);
    EXPECT_EQ(api.BASS_ErrorGetCode(), AUDIO_ERROR_OPEN);
    // A real library that is not a plug-in of ours is refused.
    EXPECT_EQ(api.BASS_PluginLoad(ENGINE_LIB, 0), 0u);
    EXPECT_EQ(api.BASS_ErrorGetCode(), AUDIO_ERROR_PLUGIN);

    // The player passes the path in UTF-16.
    const std::string path8 = ENGINE_AAC_PLUGIN;
    const std::u16string path16(path8.begin(), path8.end());
    EXPECT_NE(api.BASS_PluginLoad(path16.c_str(), AUDIO_UNICODE), 0u);
    plugin_loaded = true;
    const uint32_t s = api.open(fixture("tone_m4a.m4a"));
    ASSERT_NE(s, 0u);
    EXPECT_TRUE(api.BASS_ChannelPlay(s, 0));
}

TEST_F(CaptureApi, BrokenInputsFailWithTheirCode)
{
    ASSERT_TRUE(api.BASS_Init(0, 44100, 0, nullptr, nullptr));
    struct Case {
        std::string path;
        int code;
    };
    for (const Case &c : {Case{fixture("random.mp3"), AUDIO_ERROR_FORMAT}, Case{fixture("empty.mp3"), AUDIO_ERROR_FORMAT},
                          Case{fixture("missing.mp3"), AUDIO_ERROR_OPEN}}) {
        EXPECT_EQ(api.open(c.path), 0u) << c.path;
        EXPECT_EQ(api.BASS_ErrorGetCode(), c.code) << c.path;
    }
    EXPECT_FALSE(api.BASS_ChannelPlay(12345, 0));
    EXPECT_EQ(api.BASS_ErrorGetCode(), AUDIO_ERROR_HANDLE);
    const uint32_t s = api.open(fixture("tone_wav.wav"));
    ASSERT_NE(s, 0u);
    EXPECT_FALSE(api.BASS_ChannelSetAttribute(s, 99, 1.0f));
    EXPECT_EQ(api.BASS_ErrorGetCode(), AUDIO_ERROR_PARAMETER);
    EXPECT_FALSE(api.BASS_ChannelSetPosition(s, kToneBytes * 2, AUDIO_POS_BYTE));
    EXPECT_EQ(api.BASS_ErrorGetCode(), AUDIO_ERROR_PARAMETER);
    EXPECT_EQ(api.BASS_ChannelGetTags(s, AUDIO_TAG_META), nullptr);
    EXPECT_EQ(api.BASS_ErrorGetCode(), AUDIO_ERROR_NOT_AVAILABLE);

    // Codes are per thread: another thread's failure leaves ours alone.
    std::thread([&] { api.BASS_ChannelPlay(999999, 0); }).join();
    EXPECT_EQ(api.BASS_ErrorGetCode(), AUDIO_ERROR_NOT_AVAILABLE);
}

TEST_F(CaptureApi, TruncatedMp3PlaysWhatItHoldsAndEnds)
{
    ASSERT_TRUE(api.BASS_Init(0, 44100, 0, nullptr, nullptr));
    // 40 % of a 10 s file: more than a stream decodes ahead, so the end is not known yet.
    const uint32_t s = api.open(fixture("truncated.mp3"));
    ASSERT_NE(s, 0u);
    const uint64_t claimed = 10 * 44100 * 8;
    EXPECT_EQ(api.BASS_ChannelGetLength(s, AUDIO_POS_BYTE), claimed); // what the header claims
    ASSERT_TRUE(play_to_end(s));
    const uint64_t end = api.BASS_ChannelGetPosition(s, AUDIO_POS_BYTE);
    // 40 % of the bytes hold about 40 % of the sound.
    EXPECT_GT(end, claimed * 35 / 100);
    EXPECT_LT(end, claimed * 45 / 100);
    EXPECT_EQ(api.BASS_ChannelGetLength(s, AUDIO_POS_BYTE), end); // corrected at the end
    // The stream ends in the block that renders its last frames; the file gets that block
    // just after: wait for it.
    std::size_t start = std::string::npos, last = 0;
    wait_until([&] {
        const auto wav = capture(0);
        start = engine_test::first_sound(wav);
        if (start == std::string::npos) return false;
        last = wav.size() / 2;
        while (last > start && wav[2 * last - 1] == 0.0f && wav[2 * last - 2] == 0.0f) --last;
        return double(last - start) >= double(end / 8) - 2;
    }, 2000ms);
    ASSERT_NE(start, std::string::npos);
    EXPECT_NEAR(double(last - start), double(end / 8), 2);
}

// The tests' stepped clock: each advance writes exactly what it asks on every device, the
// file to the sample however fast the advances come (the decoder is waited for), and its end
// where the file ends.
TEST_F(CaptureApi, SteppedCaptureWritesWhatEachAdvanceAsksAndTheFileToTheSample)
{
    EXPECT_FALSE(api.BASS_SetConfig(AUDIO_CONFIG_CAPTURE_ADVANCE, 100));
    EXPECT_EQ(api.BASS_ErrorGetCode(), AUDIO_ERROR_NOT_INIT) << "no device open";
    setenv("ONDELYS_AUDIO_OUTPUT", ("capture-stepped:" + dir.string()).c_str(), 1);
    ASSERT_TRUE(api.BASS_Init(2, 44100, 0, nullptr, nullptr));
    ASSERT_TRUE(api.BASS_Init(1, 44100, 0, nullptr, nullptr));
    const auto ref = engine_test::reference_decode(fixture("sweep.wav"));
    ASSERT_GT(ref.size(), 2u * 44100);
    const uint32_t s = api.open(fixture("sweep.wav"));
    ASSERT_NE(s, 0u);
    ASSERT_TRUE(api.BASS_ChannelPlay(s, 0));
    EXPECT_TRUE(capture(1).empty()) << "nothing is rendered until the clock moves";
    std::size_t asked = 0;
    // Odd sizes, one past a block, one past the ring the decoder fills ahead, one past the end.
    for (const uint32_t frames : {1u, 441u, 8821u, 150000u, 44100u * 10}) {
        ASSERT_TRUE(api.BASS_SetConfig(AUDIO_CONFIG_CAPTURE_ADVANCE, frames));
        asked += frames;
        EXPECT_EQ(capture(1).size(), 2 * asked) << "after " << frames;
        EXPECT_EQ(capture(2).size(), 2 * asked) << "the devices move together";
        EXPECT_EQ(api.BASS_ChannelGetPosition(s, AUDIO_POS_BYTE), std::min(asked * 8, ref.size() * 4));
    }
    EXPECT_EQ(api.BASS_ChannelIsActive(s), uint32_t(AUDIO_ACTIVE_STOPPED));
    const auto wav = capture(1);
    ASSERT_GE(wav.size(), ref.size());
    double worst = 0;
    for (std::size_t i = 0; i < ref.size(); ++i) worst = std::max(worst, double(std::fabs(wav[i] - ref[i])));
    EXPECT_LE(worst, 1e-6) << "the decoded file, with no gap";
    EXPECT_EQ(engine_test::first_sound(wav, ref.size() / 2), std::string::npos) << "silence after the end";
    api.BASS_StreamFree(s);
}

// FLAC, AIFF and WavPack decode to the very samples ffmpeg gives; Opus and Vorbis (also as
// .oga) to the same sound, as loud, for as long.
TEST_F(CaptureApi, TheOtherLibraryFormatsPlayWhole)
{
    setenv("ONDELYS_AUDIO_OUTPUT", ("capture-stepped:" + dir.string()).c_str(), 1);
    ASSERT_TRUE(api.BASS_Init(1, 44100, 0, nullptr, nullptr));
    const struct {
        const char *name;
        bool lossless;
    } cases[] = {{"sweep.flac", true}, {"sweep.aiff", true}, {"sweep.wv", true}, {"sweep.opus", false}, {"sweep.oga", false}};
    std::size_t asked = 0;
    auto rms = [](const float *s, std::size_t n) {
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i) sum += double(s[i]) * s[i];
        return std::sqrt(sum / double(n));
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto ref = engine_test::reference_decode(fixture(c.name));
        ASSERT_GT(ref.size(), 2u * 44100);
        const uint32_t s = api.open(fixture(c.name));
        ASSERT_NE(s, 0u) << "error " << api.BASS_ErrorGetCode();
        EXPECT_NEAR(api.BASS_ChannelBytes2Seconds(s, api.BASS_ChannelGetLength(s, AUDIO_POS_BYTE)), 3.0, 0.03);
        ASSERT_TRUE(api.BASS_ChannelPlay(s, 0));
        const uint32_t frames = 44100 * 4;
        ASSERT_TRUE(api.BASS_SetConfig(AUDIO_CONFIG_CAPTURE_ADVANCE, frames));
        const auto wav = capture(1);
        ASSERT_GE(wav.size(), 2 * asked + ref.size());
        const float *played = wav.data() + 2 * asked;
        asked += frames;
        if (c.lossless) {
            double worst = 0;
            for (std::size_t i = 0; i < ref.size(); ++i) worst = std::max(worst, double(std::fabs(played[i] - ref[i])));
            EXPECT_LE(worst, 1e-6);
        } else {
            EXPECT_NEAR(rms(played, ref.size()), rms(ref.data(), ref.size()), 0.05 * rms(ref.data(), ref.size()));
        }
        EXPECT_EQ(api.BASS_ChannelIsActive(s), uint32_t(AUDIO_ACTIVE_STOPPED));
        api.BASS_StreamFree(s);
    }
}

TEST_F(CaptureApi, SeekThenPlayStartsOnTheTargetSample)
{
    ASSERT_TRUE(api.BASS_Init(0, 44100, 0, nullptr, nullptr));
    std::size_t from = 0;
    for (const char *name : {"sweep.wav", "sweep.mp3", "sweep.ogg"}) {
        SCOPED_TRACE(name);
        const auto ref = engine_test::reference_decode(fixture(name));
        // A target whose first sample is clearly not silence, so the capture
        // shows exactly where the stream began.
        uint64_t target = 50000;
        while (std::fabs(ref[target * 2]) < 0.05f) ++target;
        const uint32_t s = api.open(fixture(name));
        ASSERT_NE(s, 0u);
        ASSERT_TRUE(api.BASS_ChannelSetPosition(s, target * 8, AUDIO_POS_BYTE));
        EXPECT_EQ(api.BASS_ChannelGetPosition(s, AUDIO_POS_BYTE), target * 8);
        ASSERT_TRUE(api.BASS_ChannelPlay(s, 0));
        std::this_thread::sleep_for(250ms);
        api.BASS_ChannelStop(s);
        std::this_thread::sleep_for(30ms);
        const auto wav = capture(0);
        const std::size_t start = engine_test::first_sound(wav, from);
        ASSERT_NE(start, std::string::npos);
        from = start + 44100;
        double worst = 0;
        for (std::size_t i = 0; i < 4000; ++i) worst = std::max(worst, double(std::fabs(wav[start * 2 + i] - ref[target * 2 + i])));
        EXPECT_LE(worst, 1e-3);
        api.BASS_StreamFree(s);
        std::this_thread::sleep_for(std::chrono::milliseconds(1000)); // a silent gap before the next one
    }
}

// level25.wav is a constant 0.25, so the capture reads the gain directly.
TEST_F(CaptureApi, SlideIsLinearLastsItsTimeAndFollowsASetVolume)
{
    ASSERT_TRUE(api.BASS_Init(0, 44100, 0, nullptr, nullptr));
    const uint32_t s = api.open(fixture("level25.wav"));
    ASSERT_NE(s, 0u);
    ASSERT_TRUE(api.BASS_ChannelSetAttribute(s, AUDIO_ATTRIB_VOL, 0.0f));
    ASSERT_TRUE(api.BASS_ChannelSlideAttribute(s, AUDIO_ATTRIB_VOL, 1.0f, 1000));
    ASSERT_TRUE(api.BASS_ChannelPlay(s, 0));
    // Set the volume once half a second has played (the gain is then ~0.5),
    // judged by the stream's own position so a loaded machine cannot move it.
    const auto played = [&](uint64_t frames) { return api.BASS_ChannelGetPosition(s, AUDIO_POS_BYTE) >= frames * 8; };
    ASSERT_TRUE(wait_until([&] { return played(22050); }, 3000ms));
    ASSERT_TRUE(api.BASS_ChannelSetAttribute(s, AUDIO_ATTRIB_VOL, 0.8f));
    ASSERT_TRUE(wait_until([&] { return played(56000); }, 3000ms));
    std::this_thread::sleep_for(50ms); // the capture's header follows the block just played
    const auto wav = capture(0);
    const std::size_t start = engine_test::first_sound(wav);
    ASSERT_NE(start, std::string::npos);
    ASSERT_GE(wav.size() / 2, start + 55000);
    auto gain = [&](std::size_t frame) { return wav[(start + frame) * 2] / 0.25; };

    // Before the set: the straight line from 0 to 1 over 44100 frames.
    for (std::size_t f : {0, 1000, 5000, 10000, 20000}) EXPECT_NEAR(gain(f), double(f + 1) / 44100, 1e-4) << f;
    // The end does not move: exactly one second after the start, at 0.8.
    EXPECT_LT(gain(44097), 0.8);
    for (std::size_t f : {44099, 44100, 47000, 54000}) EXPECT_NEAR(gain(f), 0.8, 1e-5) << f;
    // No jump anywhere, and the second part is a straight line too.
    double steepest = 0;
    for (std::size_t f = 1; f < 55000; ++f) steepest = std::max(steepest, std::fabs(gain(f) - gain(f - 1)));
    EXPECT_LT(steepest, 1.01 / 44100);
    const double a = gain(38000), b = gain(41000);
    EXPECT_NEAR((0.8 - b) / (0.8 - a), (44099.0 - 41000) / (44099.0 - 38000), 0.01);
}

namespace {

struct OrderProbe {
    std::atomic<int> *clock;
    std::atomic<int> first{-1};
    std::atomic<int> calls{0};
};

void order_dsp(uint32_t, uint32_t, void *, uint32_t length, void *user)
{
    auto *p = static_cast<OrderProbe *>(user);
    if (length % 8 != 0) return;
    int expected = -1;
    p->first.compare_exchange_strong(expected, p->clock->fetch_add(1));
    ++p->calls;
}

} // namespace

TEST_F(CaptureApi, DspRoutinesRunByPriorityAndStopAtRemoval)
{
    ASSERT_TRUE(api.BASS_Init(0, 44100, 0, nullptr, nullptr));
    const uint32_t s = api.open(fixture("level25.wav"));
    std::atomic<int> clock{0};
    OrderProbe low{&clock}, high{&clock}, mid{&clock};
    ASSERT_NE(api.BASS_ChannelSetDSP(s, &order_dsp, &low, -3), 0u);
    const uint32_t dsp_high = api.BASS_ChannelSetDSP(s, &order_dsp, &high, 10);
    ASSERT_NE(api.BASS_ChannelSetDSP(s, &order_dsp, &mid, 2), 0u);
    ASSERT_TRUE(api.BASS_ChannelPlay(s, 0));
    ASSERT_TRUE(wait_until([&] { return low.calls > 3; }, 2000ms));
    EXPECT_EQ(high.first, 0);
    EXPECT_EQ(mid.first, 1);
    EXPECT_EQ(low.first, 2);

    ASSERT_TRUE(api.BASS_ChannelRemoveDSP(s, dsp_high));
    const int calls = high.calls;
    const int low_calls = low.calls;
    ASSERT_TRUE(wait_until([&] { return low.calls > low_calls + 3; }, 2000ms));
    EXPECT_EQ(high.calls, calls);
    EXPECT_FALSE(api.BASS_ChannelRemoveDSP(s, dsp_high));
    EXPECT_EQ(api.BASS_ErrorGetCode(), AUDIO_ERROR_HANDLE);
}

TEST_F(CaptureApi, StreamsPlayOnTheDeviceCurrentAtCreation)
{
    ASSERT_TRUE(api.BASS_Init(1, 44100, 0, nullptr, nullptr));
    ASSERT_TRUE(api.BASS_Init(2, 44100, 0, nullptr, nullptr));
    ASSERT_TRUE(api.BASS_SetDevice(1));
    const uint32_t quiet = api.open(fixture("level25.wav"));
    ASSERT_TRUE(api.BASS_SetDevice(2));
    const uint32_t loud = api.open(fixture("level50.wav"));
    ASSERT_TRUE(api.BASS_ChannelPlay(quiet, 0));
    ASSERT_TRUE(api.BASS_ChannelPlay(loud, 0));
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(std::filesystem::exists(dir / "device-0.wav"));
    struct Expect {
        int device;
        float heard;
    };
    for (const Expect &e : {Expect{1, 0.25f}, Expect{2, 0.5f}}) {
        const auto wav = capture(e.device);
        std::size_t heard = 0, other = 0;
        for (float v : wav) {
            heard += v == e.heard;
            other += v != 0.0f && v != e.heard;
        }
        EXPECT_GT(heard, 2u * 44100 / 4) << e.device; // at least a quarter second
        EXPECT_EQ(other, 0u) << e.device;
    }
}

// A start given ahead and anchored to a playing stream lands where that stream reaches
// its mark, to the frame; in every other case the commands take effect at once.
TEST_F(CaptureApi, AnchoredCommandsWaitForTheirMark)
{
    enum class Anchor { Ahead, Passed, Stopped, OtherDevice, Ended, Invalid };
    struct Case {
        const char *what;
        Anchor anchor;
    } cases[] = {{"mark ahead", Anchor::Ahead},         {"mark passed", Anchor::Passed},
                 {"anchor stopped", Anchor::Stopped},   {"anchor on another device", Anchor::OtherDevice},
                 {"anchor ended with 0", Anchor::Ended}, {"invalid anchor", Anchor::Invalid}};
    constexpr uint64_t kAhead = 22050; // frames: half a second after the call
    constexpr std::size_t kBlock = 44100 / 5;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(api.BASS_Init(1, 44100, 0, nullptr, nullptr));
        ASSERT_TRUE(api.BASS_Init(2, 44100, 0, nullptr, nullptr));
        ASSERT_TRUE(api.BASS_SetDevice(c.anchor == Anchor::OtherDevice ? 2 : 1));
        const uint32_t anchor = api.open(fixture("level25.wav"));
        ASSERT_TRUE(api.BASS_SetDevice(1));
        const uint32_t playing = c.anchor == Anchor::OtherDevice ? api.open(fixture("level25.wav")) : anchor;
        const uint32_t incoming = api.open(fixture("level50.wav"));
        ASSERT_TRUE(anchor && playing && incoming);
        ASSERT_TRUE(api.BASS_ChannelPlay(playing, 0));
        if (playing != anchor) { ASSERT_TRUE(api.BASS_ChannelPlay(anchor, 0)); }
        ASSERT_TRUE(wait_until([&] { return api.BASS_ChannelGetPosition(playing, AUDIO_POS_BYTE) >= 8 * 4410; }, 3000ms));
        if (c.anchor == Anchor::Stopped) { ASSERT_TRUE(api.BASS_ChannelStop(anchor)); }
        const uint64_t at = api.BASS_ChannelGetPosition(playing, AUDIO_POS_BYTE) / 8;
        const uint64_t mark = c.anchor == Anchor::Passed ? at - 2000 : at + kAhead;
        const uint32_t given = c.anchor == Anchor::Invalid ? 0xdead : anchor;
        EXPECT_EQ(api.BASS_ChannelAnchorCommands(given, mark * 8), c.anchor == Anchor::Invalid ? 0 : 1);
        if (c.anchor == Anchor::Ended) { ASSERT_TRUE(api.BASS_ChannelAnchorCommands(0, 0)); }
        ASSERT_TRUE(api.BASS_ChannelSlideAttribute(playing, AUDIO_ATTRIB_VOL, 0.0f, 1000));
        ASSERT_TRUE(api.BASS_ChannelPlay(incoming, 0));
        ASSERT_TRUE(api.BASS_ChannelAnchorCommands(0, 0));
        ASSERT_TRUE(wait_until([&] { return api.BASS_ChannelGetPosition(incoming, AUDIO_POS_BYTE) >= 8 * 44100; }, 4000ms));
        std::this_thread::sleep_for(50ms); // the capture's header follows the block just played
        const auto wav = capture(1);
        ASSERT_TRUE(api.BASS_SetDevice(1) && api.BASS_Free());
        ASSERT_TRUE(api.BASS_SetDevice(2) && api.BASS_Free());

        const std::size_t start = engine_test::first_sound(wav);
        ASSERT_NE(start, std::string::npos);
        std::size_t onset = start;
        while (onset * 2 < wav.size() && wav[onset * 2] < 0.3f) ++onset;
        ASSERT_LT(onset * 2, wav.size()) << "the incoming stream never sounded";
        if (c.anchor == Anchor::Ahead) {
            EXPECT_EQ(onset, start + mark) << "on the anchor's mark, to the frame";
            // The outgoing slide began on the same frame.
            for (std::size_t k : {0, 1000, 22049})
                EXPECT_NEAR(wav[(onset + k) * 2], 0.5 + 0.25 * (1 - double(k + 1) / 44100), 1e-4) << k;
        } else {
            EXPECT_LE(onset, start + at + kBlock + 1) << "at once: within the next block";
        }
    }
}

TEST_F(CaptureApi, AutoFreeStreamsGoAwayAtTheEndOrAtStop)
{
    ASSERT_TRUE(api.BASS_Init(0, 44100, 0, nullptr, nullptr));
    const uint32_t ending = api.open(fixture("tone_wav.wav"), AUDIO_SAMPLE_FLOAT | AUDIO_STREAM_AUTOFREE);
    ASSERT_NE(ending, 0u);
    ASSERT_TRUE(api.BASS_ChannelSetPosition(ending, kToneBytes - 44100 * 8 / 5, AUDIO_POS_BYTE));
    ASSERT_TRUE(api.BASS_ChannelPlay(ending, 0));
    EXPECT_TRUE(wait_until([&] {
        api.BASS_ChannelIsActive(ending);
        return api.BASS_ErrorGetCode() == AUDIO_ERROR_HANDLE;
    }, 2000ms));
    EXPECT_FALSE(api.BASS_StreamFree(ending));
    EXPECT_EQ(api.BASS_ErrorGetCode(), AUDIO_ERROR_HANDLE);

    const uint32_t stopped = api.open(fixture("tone_wav.wav"), AUDIO_SAMPLE_FLOAT | AUDIO_STREAM_AUTOFREE);
    ASSERT_TRUE(api.BASS_ChannelPlay(stopped, 0));
    ASSERT_TRUE(api.BASS_ChannelStop(stopped));
    EXPECT_FALSE(api.BASS_StreamFree(stopped));
    EXPECT_EQ(api.BASS_ErrorGetCode(), AUDIO_ERROR_HANDLE);

    // Without the flag a stream stays after its end, and plays again from the start.
    const uint32_t kept = api.open(fixture("tone_wav.wav"));
    ASSERT_TRUE(api.BASS_ChannelSetPosition(kept, kToneBytes - 44100 * 8 / 10, AUDIO_POS_BYTE));
    ASSERT_TRUE(play_to_end(kept, 2000ms));
    EXPECT_EQ(api.BASS_ChannelGetPosition(kept, AUDIO_POS_BYTE), kToneBytes);
    ASSERT_TRUE(api.BASS_ChannelPlay(kept, 0));
    EXPECT_EQ(api.BASS_ChannelIsActive(kept), uint32_t(AUDIO_ACTIVE_PLAYING));
    EXPECT_LT(api.BASS_ChannelGetPosition(kept, AUDIO_POS_BYTE), uint64_t(44100 * 8));
}
