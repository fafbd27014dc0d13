// The effect switches and bars of the main window, handled by the main loop's dispatch, with the
// routines attached to a channel of the real engine playing on the capture backend.
#include "audio/audio_api.h"
#include "audio/effect_routines.h"
#include "audio/effects.h"
#include "audio/player_state.h"
#include "effect_references.h"
#include "engine_test_support.h"
#include "main_window_fixture.h"
#include "ui/decks/effects_panel.h"

#include <QCheckBox>
#include <QSlider>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>

using namespace std::chrono_literals;

namespace {

const std::filesystem::path &CaptureDir() {
    static const std::filesystem::path dir = engine_test::make_temp_dir("ondelys-effects");
    return dir;
}

class EffectControls : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // On the clock the test steps: the sound moves on only as the test says.
        setenv("ONDELYS_AUDIO_OUTPUT", ("capture-stepped:" + CaptureDir().string()).c_str(), 1);
        if (!audio().Init) {
            ASSERT_TRUE(LoadAudioApi(QString::fromUtf8(ENGINE_LIB)));
        }
        InitEffects();
        test::EnsureMainWindow();
    }

    static void TearDownTestSuite() {
        for (int device = 0; device < 3; ++device)
            if (audio().SetDevice(device))
                audio().Free();
        std::filesystem::remove_all(CaptureDir());
    }

    void SetUp() override {
        if (!tk::IsChecked(ids::EffectsSwitch))
            Click(ids::EffectsSwitch);
        ASSERT_TRUE(tk::IsControlVisible(ids::RotationSwitch));
    }

    // As the user does it: the widget raises its event and the main loop dispatches it.
    static void Click(int box) {
        static_cast<QCheckBox *>(test::Widget(box))->click();
        test::RunTurns();
    }
    static void MoveBar(int bar, int value) {
        static_cast<QSlider *>(test::Widget(bar))->setValue(value);
        test::RunTurns();
    }
};

// What the rotation routine makes of a block from where its phase stands, against the reference
// at `speed`. Nothing plays here: the routine runs on this thread only.
double RotationOffBy(float speed) {
    ref::Rotation reference{mainEffects().rotation.phase, speed};
    std::vector<float> out = ref::Tones(4096), expected = out;
    RotationEffect(0, 0, out.data(), uint32_t(out.size() * 4), nullptr);
    reference.Block(expected.data(), 4096);
    return ref::MaxDiff(out.data(), expected.data(), out.size());
}

TEST_F(EffectControls, RotationSwitchedOnTurnsSixTimesSlowerThanAfterTheBarMoves) {
    MoveBar(ids::RotationSlider, 60);
    Click(ids::RotationSwitch);
    ASSERT_TRUE(tk::IsChecked(ids::RotationSwitch));
    EXPECT_LE(RotationOffBy(0.0001f), 3e-7);
    EXPECT_GT(RotationOffBy(0.0006f), 1e-3);  // the comparison tells the two speeds apart

    MoveBar(ids::RotationSlider, 59);
    MoveBar(ids::RotationSlider, 60);
    EXPECT_LE(RotationOffBy(0.0006f), 3e-7);
    Click(ids::RotationSwitch);
}

// The three switched on in the reverse of their order, on the main player's channel: the
// captured sound is rotation, then echo, then flanger, and no other order. Then RemoveAllEffects
// unchecks the boxes without a control event and takes the routines off: the rest plays dry.
TEST_F(EffectControls, RunByPriorityOnTheMainChannelUntilAllAreRemoved) {
    const std::string wav = (CaptureDir() / "tones.wav").string();
    ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -f lavfi -i "
                           "'aevalsrc=0.5*cos(2*PI*440*t)|0.3*cos(2*PI*660*t):s=44100:d=3' -c:a pcm_f32le '" +
                           wav + "'")
                              .c_str()),
              0);
    const std::vector<float> input = engine_test::reference_decode(wav);
    ASSERT_EQ(input.size(), 3u * 44100 * 2);

    audio().Init(1, 44100, 0, nullptr, nullptr);
    ASSERT_TRUE(audio().SetDevice(1));
    const std::u16string path = QString::fromStdString(wav).toStdU16String();
    const uint32_t channel = audio().StreamCreateFile(0, path.c_str(), 0, 0, AUDIO_UNICODE | AUDIO_SAMPLE_FLOAT);
    ASSERT_NE(channel, 0u);
    player().main.channel = channel;

    MoveBar(ids::RotationSlider, 60);
    MoveBar(ids::EchoSlider, 100);
    MoveBar(ids::FlangerSlider, 50);  // switching the flanger on does not read it
    const float phase = mainEffects().rotation.phase;
    for (int box : {ids::FlangerSwitch, ids::EchoSwitch, ids::RotationSwitch})
        Click(box);
    ASSERT_TRUE(audio().ChannelPlay(channel, 0));

    const std::string captured = (CaptureDir() / "device-1.wav").string();
    const auto playedFrames = [&] { return audio().ChannelGetPosition(channel, AUDIO_POS_BYTE) / 8; };
    // A block of the capture at a time, rendered once the decoder holds it.
    const auto playUntil = [&](uint64_t frames) {
        for (int block = 0; block < 50 && playedFrames() <= frames; ++block)
            audio().SetConfig(AUDIO_CONFIG_CAPTURE_ADVANCE, 8820);
        return playedFrames() > frames;
    };
    ASSERT_TRUE(playUntil(60000));
    RemoveAllEffects();
    for (int box : {ids::RotationSwitch, ids::EchoSwitch, ids::FlangerSwitch})
        EXPECT_FALSE(tk::IsChecked(box)) << box;
    EXPECT_EQ(test::NextEvent().code, tk::EventNone);
    ASSERT_TRUE(playUntil(100000));
    audio().ChannelStop(channel);
    const std::size_t played = playedFrames();
    std::vector<float> out;
    std::size_t start = 0;
    ASSERT_TRUE(engine_test::wait_until(
        [&] {
            out = engine_test::read_capture(captured);
            start = engine_test::first_sound(out);
            return start != std::string::npos && out.size() / 2 >= start + played;
        },
        3000ms));
    audio().StreamFree(channel);
    player().main.channel = 0;

    // Compared up to where the rotation's phase would first wrap: the wrap falls at the end of
    // an engine block, which the reference does not know.
    const std::size_t compared = std::min<std::size_t>(44100, std::size_t((6.2831855f - phase) / 0.0001f) - 100);
    ASSERT_GT(compared, 20000u);
    using Step = std::function<void(std::vector<float> &)>;
    const Step rotate = [&](std::vector<float> &x) { ref::Rotation{phase, 0.0001f}.Block(x.data(), compared); };
    const Step echo = [&](std::vector<float> &x) {
        ref::Echo e;
        e.level = 1.0f;
        e.Block(x.data(), compared);
    };
    const Step flange = [&](std::vector<float> &x) { ref::Flanger{}.Block(x.data(), compared); };
    struct Order {
        const char *name;
        std::array<const Step *, 3> steps;
        bool heard;
    };
    const Order orders[] = {
        {"rotation, echo, flanger", {&rotate, &echo, &flange}, true},
        {"rotation, flanger, echo", {&rotate, &flange, &echo}, false},
        {"echo, rotation, flanger", {&echo, &rotate, &flange}, false},
        {"echo, flanger, rotation", {&echo, &flange, &rotate}, false},
        {"flanger, rotation, echo", {&flange, &rotate, &echo}, false},
        {"flanger, echo, rotation", {&flange, &echo, &rotate}, false},
    };
    for (const Order &o : orders) {
        SCOPED_TRACE(o.name);
        std::vector<float> expected(input.begin(), input.begin() + 2 * compared);
        for (const Step *step : o.steps)
            (*step)(expected);
        const double off = ref::MaxDiff(out.data() + 2 * start, expected.data(), expected.size());
        if (o.heard) {
            EXPECT_LE(off, 1e-6);
        } else {
            EXPECT_GT(off, 1e-2);
        }
    }

    // From some frame after the compared stretch to the stop, the input exactly as it is.
    std::size_t dry = played;
    while (dry > 0 && out[2 * (start + dry - 1)] == input[2 * (dry - 1)] &&
           out[2 * (start + dry - 1) + 1] == input[2 * (dry - 1) + 1])
        --dry;
    EXPECT_GE(dry, compared);
    EXPECT_GE(played - dry, 20000u);
}

}  // namespace
