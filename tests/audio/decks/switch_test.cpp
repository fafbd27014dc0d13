// Moving a deck to another card while it plays, on the capture backend: the track leaves
// one device's file and goes on in the other's from the same place.
#include "deck_fixture.h"

#include "audio/audio_api.h"
#include "audio/automix.h"
#include "audio/player_state.h"
#include "main_window_fixture.h"
#include "toolkit/controls.h"
#include "ui/decks/automix_commands.h"
#include "ui/shell/commands.h"
#include "ui/shell/dispatch.h"
#include "ui/shell/ids.h"

#include <cmath>

using namespace decks;
using namespace std::chrono_literals;

namespace {

// The cue's pre-listen is a constant 0.125 on both channels: a main ramp track on the
// same card is read by taking it away.
constexpr float kCueLevel = 0.125f;

// Selecting the row and dispatching the click are separate steps; the click is what hands the
// choice to the control's handler. A failed ASSERT_GE leaves only this helper, so the calling test
// carries on.
void Choose(int selector, const QString &device) {
    const int row = test::RowOf(selector, device);
    ASSERT_GE(row, 0) << device.toStdString();
    tk::ListSelect(selector, row);
    DispatchControl(selector, tk::ControlClick);
}

// Both signals last 30 s, longer than the turns a test runs, so silence in a capture is not just a
// track reaching its end.
class SwitchTest : public DeckTest {
protected:
    void SetUp() override {
        DeckTest::SetUp();
        main = MakeRamp(QStringLiteral("main.wav"), 0.5, 30);
        cue = MakeSignal(QStringLiteral("cue.wav"), QString::number(kCueLevel), QString::number(kCueLevel), 30);
        ImportTracks({main, cue});
    }
    QString main, cue;
};

// The left channel tells which tracks are sounding, since the ramp track adds 0.5 and the cue
// 0.125. The right channel tells how far the ramp has got.
TEST_F(SwitchTest, TheMainTrackMovesToTheNewCardAtItsPositionAndTheOtherDeckPlaysOn) {
    SelectLibraryTrack(main);
    DispatchCommand(Command::Play);
    SelectLibraryTrack(cue);
    DispatchCommand(Command::Cue);  // pre-listened after the main track started
    RunTurns(1500ms);
    // The first non-zero frame marks where the pre-listen begins on Capture 2. Later searches
    // start there, past the leading silence.
    const int64_t cueStart = Captured(kCueDevice).find(0, [](float l, float) { return l != 0; });
    ASSERT_GE(cueStart, 0);

    Choose(ids::MainOutputSelector, QStringLiteral("Capture 2"));
    EXPECT_EQ(player().main.device, kCueDevice);
    RunTurns(1000ms);
    Capture left = Captured(kMainDevice), joined = Captured(kCueDevice);
    const int64_t lastThere = left.findLast([](float l, float) { return l != 0; });
    ASSERT_GE(lastThere, 0);
    // The pre-listen alone reads 0.125 on the left and the two together 0.625, so a threshold of
    // 0.5 finds the first frame where the main track has joined.
    const int64_t firstHere = joined.find(cueStart, [](float l, float) { return l > 0.5f; });
    ASSERT_GE(firstHere, 0) << "the main track never reached Capture 2";
    const double leftAt = left.rampSeconds(lastThere);
    // Take off the cue's share, then scale by the ramp's height of 0.5. A right sample of 0.225
    // leaves 0.1, which is a fifth of kRampSpan.
    const double resumedAt = kRampSpan * (joined.right(firstHere) - kCueLevel) / 0.5;
    EXPECT_GT(resumedAt, leftAt - 0.001) << "it goes on, not from the start";
    EXPECT_LT(resumedAt - leftAt, double(kBlock + 1) / kRate) << "within one output block";
    EXPECT_EQ(left.find(lastThere + kBlock + 1, [](float l, float) { return l != 0; }), -1) << "Capture 1 went quiet";
    // The main track (not the pre-listened file) plays on beside the pre-listen, which never stopped.
    EXPECT_NEAR(joined.left(joined.frames() - 1), 0.5f + kCueLevel, 1e-5);
    // With or without the main track the left channel stays at 0.125 or more, so a single dropped
    // frame falls below the floor. The 1e-6 absorbs float rounding, and the assertion stops at the
    // first bad frame.
    for (int64_t f = cueStart; f < joined.frames(); ++f)
        ASSERT_GE(joined.left(f), kCueLevel - 1e-6f) << "the pre-listen broke off at frame " << f - cueStart;
    EXPECT_EQ(tk::ControlText(ids::MainOutputSelector), QStringLiteral("Capture 2"));
}

// Each case: how the deck got its track, and what the switch must leave.
TEST_F(SwitchTest, ASwitchKeepsTheDecksOwnTrackPlayingOrWaiting) {
    struct Case {
        const char *what;
        int selector;
        QString to;
        int device;
        // Run inside the loop, not when the table is built, so each setup finds the decks as the
        // preceding case left them.
        std::function<void()> before;
        bool plays;
        double at;  // where a waiting deck waits
    } cases[] = {
        {"started with Enter, stopped and moved to 7 s", ids::MainOutputSelector, QStringLiteral("Capture 2"), kCueDevice,
         [&] {
             SelectLibraryTrack(main);
             DispatchCommand(Command::Play);
             DispatchCommand(Command::Stop);
             // The seek comes after Stop, so the 7 s is a waiting position that the switch has to
             // carry over, not one that playback has moved on from.
             audio().ChannelSetPosition(player().main.channel, AudioSeconds2Bytes(player().main.channel, 7.0),
                                        AUDIO_POS_BYTE);
         },
         false, 7.0},
        {"started from the automix list, then the list cleared", ids::MainOutputSelector, QStringLiteral("Capture 2"),
         kCueDevice,
         [&] {
             // Clearing the list after the start takes away the row the track came from; the deck
             // must still carry its own track to the other card.
             AddRowToAutomix(LibraryRow(main));
             tk::ListSelect(ids::AutomixList, 0);
             test::Focus(ids::AutomixList);
             DispatchCommand(Command::StartAutomix);
             DispatchControl(ids::ClearAutomixButton, tk::ControlClick);
         },
         true, 0.0},
        {"a pre-listen moved to the main card", ids::CueOutputSelector, QStringLiteral("Capture 1"), kMainDevice,
         [&] {
             // The ramp track is pre-listened here instead of the constant one, so the 0.5 level
             // check below serves this deck as well.
             SelectLibraryTrack(main);
             DispatchCommand(Command::Cue);
         },
         true, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        RunTurns(500ms);
        // The length before the switch bounds the silence check, so sound captured earlier on that
        // device is not held against a waiting deck.
        const int64_t from = Captured(c.device).frames();
        Choose(c.selector, c.to);
        RunTurns(800ms);
        // Looked up after the switch, so the checks apply to the channel the deck holds now.
        const uint32_t channel = c.selector == ids::MainOutputSelector ? player().main.channel : player().cue.channel;
        ASSERT_NE(channel, 0u) << "the deck lost its track";
        Capture after = Captured(c.device);
        if (c.plays) {
            EXPECT_EQ(audio().ChannelIsActive(channel), uint32_t(AUDIO_ACTIVE_PLAYING));
            EXPECT_NEAR(after.left(after.frames() - 1), 0.5f, 1e-5) << "its own track on " << c.to.toStdString();
        } else {
            EXPECT_EQ(audio().ChannelIsActive(channel), uint32_t(AUDIO_ACTIVE_STOPPED));
            EXPECT_NEAR(audio().ChannelBytes2Seconds(channel, audio().ChannelGetPosition(channel, AUDIO_POS_BYTE)),
                        c.at, 1e-6);
            // Position and state alone would not show a short burst of sound during the move, so
            // the new frames are searched too.
            EXPECT_EQ(after.find(from, [](float l, float) { return l != 0; }), -1) << "a waiting deck sounds";
        }
        // Back where the fixture keeps the decks.
        Choose(c.selector, c.selector == ids::MainOutputSelector ? QStringLiteral("Capture 1") : QStringLiteral("Capture 2"));
        // The cases share one fixture, so both decks are halted before the next setup. The cue
        // channel gets its own stop, which keeps the pre-listen from depending on what the Stop
        // command covers.
        DispatchCommand(Command::Stop);
        PlayerState &p = player();
        audio().ChannelStop(p.cue.channel);
    }
}

}  // namespace
