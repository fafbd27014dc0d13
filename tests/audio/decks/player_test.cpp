// The main and cue players heard through the capture backend: what each device's file
// holds is the proof. Ramp tracks carry their position in their right channel.
#include "deck_fixture.h"

#include "app/settings.h"
#include "audio/audio_api.h"
#include "audio/automix.h"
#include "audio/player_state.h"
#include "main_window_fixture.h"
#include "toolkit/announce.h"
#include "toolkit/controls.h"
#include "ui/shell/commands.h"
#include "ui/shell/dispatch.h"
#include "ui/shell/ids.h"
#include "ui/shell/main_loop.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>

using namespace decks;
using namespace std::chrono_literals;

namespace {

// These two helpers read the text of the window's controls, so the tests compare what the user
// sees with what the engine and the captured files say.
QString NowPlaying() { return tk::ControlText(ids::NowPlayingField); }
QString TimeText() { return tk::ControlText(ids::TimeDisplay); }

auto Level(float level) {
    return [level](float l, float) { return std::fabs(l - level) < 1e-4f; };
}
// Silence means exact zeros in both channels. A ramp's very first frame still counts as sound: its
// right channel is at zero there, but its left channel already holds the constant level.
bool Sounds(float l, float r) { return l != 0.0f || r != 0.0f; }

// The engine's own idea of the position, converted from bytes. It is not read from a capture file,
// so it may differ from the last captured frame by what one block holds.
double Seconds(uint32_t channel) {
    return audio().ChannelBytes2Seconds(channel, audio().ChannelGetPosition(channel, AUDIO_POS_BYTE));
}

// The channel no longer exists in the engine.
bool Released(uint32_t channel) {
    // The result is dropped on purpose: an ended channel that still exists also reads as stopped,
    // and only the handle error tells that it is gone. No other engine call may come between these
    // two lines, or it could replace the error code.
    audio().ChannelIsActive(channel);
    return AudioErrorCode() == AUDIO_ERROR_HANDLE;
}

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class PlayerTest : public DeckTest {};

// Run on the real-time clock too (ctest label "realtime").
TEST_F(PlayerTest, EnterPlaysOnTheMainCardAndCtrlPPreListensOnTheCueCardMeanwhile) {
    const QString a = MakeRamp(QStringLiteral("a.wav"), 0.5, 20), b = MakeRamp(QStringLiteral("b.wav"), 0.25, 20);
    ImportTracks({a, b});
    // The lengths of both files before anything starts. Searches begin at these frames, so sound
    // the files already hold cannot pass for this test's tracks.
    const int64_t mainFrom = Captured(kMainDevice).frames(), cueFrom = Captured(kCueDevice).frames();

    SelectLibraryTrack(a);
    DispatchCommand(Command::Play);
    EXPECT_EQ(NowPlaying(), QStringLiteral("a.wav"));
    EXPECT_EQ(TimeText(), QStringLiteral("00:20"));
    RunTurns(1000ms);
    EXPECT_EQ(TimeText(), QStringLiteral("Temps restant : 00:19"));

    SelectLibraryTrack(b);
    DispatchCommand(Command::Cue);
    EXPECT_EQ(NowPlaying(), QStringLiteral("b.wav"));
    RunTurns(1000ms);
    Capture main = Captured(kMainDevice), cue = Captured(kCueDevice);
    const int64_t aStart = main.find(mainFrom, Sounds);
    ASSERT_GE(aStart, 0) << "nothing on the main card";
    EXPECT_NEAR(main.rampSeconds(aStart), 0.0, 1e-6) << "a plays from its start";
    // One frame in 441 is checked, that is every 10 ms at 44100 Hz: close enough to catch a mix or
    // a dropout without testing every sample.
    for (int64_t f = aStart; f < main.frames(); f += 441)
        ASSERT_TRUE(Level(0.5f)(main.left(f), 0)) << "the main card plays a alone, frame " << f - aStart;
    // The last frame's place in the track must equal the time since the track was first heard. If
    // 88200 frames were captured since then, the ramp must read 2 s; a block skipped or played
    // twice would shift it by far more than the 1 ms allowed.
    EXPECT_NEAR(main.rampSeconds(main.frames() - 1), double(main.frames() - aStart) / kRate, 1e-3);
    const int64_t bStart = cue.find(cueFrom, Sounds);
    ASSERT_GE(bStart, 0) << "nothing on the cue card";
    EXPECT_TRUE(Level(0.25f)(cue.left(bStart), 0));
    // The find call gives -1 when no frame matches, so this covers the whole cue recording since
    // the test began, including the second in which only the main player was running.
    EXPECT_EQ(cue.find(cueFrom, Level(0.5f)), -1) << "a leaked to the cue card";
    EXPECT_TRUE(Level(0.25f)(cue.left(cue.frames() - 1), 0)) << "b plays on";

    // Ctrl+P again stops the pre-listen; the main player plays on.
    DispatchCommand(Command::Cue);
    // Taken after the command. The search below starts one block later still, because a block
    // rendered just before the stop may yet be written; the 700 ms of turns then leave several
    // blocks that must be silent.
    const int64_t stoppedAt = Captured(kCueDevice).frames();
    RunTurns(700ms);
    cue = Captured(kCueDevice);
    EXPECT_EQ(cue.find(stoppedAt + kBlock, Sounds), -1) << "the cue card still sounds";
    // Stopping the pre-listen gives its channel up and leaves 0. The main player's Stop differs:
    // it keeps its channel, rewound, and other tests go on reading its position.
    EXPECT_EQ(player().cue.channel, 0u);
    main = Captured(kMainDevice);
    EXPECT_TRUE(Level(0.5f)(main.left(main.frames() - 1), 0));
    EXPECT_EQ(NowPlaying(), QStringLiteral("b.wav")) << "stopping the cue leaves the field";
}

TEST_F(PlayerTest, EnterAndCtrlPNeedAnExistingFileAndEnterTheLibraryListFocused) {
    const QString a = MakeRamp(QStringLiteral("a.wav"), 0.5, 20), gone = MakeRamp(QStringLiteral("gone.wav"), 0.25, 20);
    ImportTracks({a, gone});
    // Removed only after the import, so the library still has a row to select and the absence
    // comes to light when a command tries to start the track.
    ASSERT_TRUE(QFile::remove(gone));

    SelectLibraryTrack(a);
    // The row stays selected and only the focus moves, which shows that Play depends on the focus
    // as well as on the selection. Selecting the track again below is what lets the next Play
    // work.
    test::Focus(ids::SearchField);
    DispatchCommand(Command::Play);
    EXPECT_EQ(player().main.channel, 0u) << "Enter from the search field";

    SelectLibraryTrack(a);
    DispatchCommand(Command::Play);
    DispatchCommand(Command::Cue);
    const uint32_t main = player().main.channel, cue = player().cue.channel;
    ASSERT_NE(main, 0u);
    ASSERT_NE(cue, 0u);
    SelectLibraryTrack(gone);
    // One box is expected for each of the two commands, and both must be scripted before the
    // commands that raise them.
    boxes.message(QStringLiteral("Erreur"), QStringLiteral("Fichier introuvable"))
        .message(QStringLiteral("Erreur"), QStringLiteral("Fichier introuvable"));
    DispatchCommand(Command::Play);
    // With a file that exists, Cue during a pre-listen would stop it. The missing file must be
    // noticed before that, so the box appears and the pre-listen keeps its channel.
    DispatchCommand(Command::Cue);
    // The same handle proves that the track was not restarted, as a new start replaces the channel
    // with another one.
    EXPECT_EQ(player().main.channel, main);
    EXPECT_EQ(player().cue.channel, cue);
    EXPECT_EQ(audio().ChannelIsActive(main), uint32_t(AUDIO_ACTIVE_PLAYING));
    EXPECT_EQ(audio().ChannelIsActive(cue), uint32_t(AUDIO_ACTIVE_PLAYING)) << "the missing file stops no pre-listen";

    tk::ListSelect(ids::LibraryList, -1);
    DispatchCommand(Command::Cue);
    EXPECT_EQ(audio().ChannelIsActive(cue), uint32_t(AUDIO_ACTIVE_PLAYING)) << "Ctrl+P without a selected row";
}

TEST_F(PlayerTest, EscapeStopsAndRewindsTheMainPlayerOnly) {
    const QString a = MakeRamp(QStringLiteral("a.wav"), 0.5, 20), b = MakeRamp(QStringLiteral("b.wav"), 0.25, 20);
    ImportTracks({a, b});
    SelectLibraryTrack(a);
    DispatchCommand(Command::Play);
    SelectLibraryTrack(b);
    DispatchCommand(Command::Cue);
    RunTurns(1000ms);

    DispatchCommand(Command::Stop);
    const int64_t stoppedAt = Captured(kMainDevice).frames();
    EXPECT_EQ(TimeText(), QStringLiteral("00:00"));
    // The channel is still valid after Stop, so its position can be read; exactly 0.0 shows a
    // rewind and not just a pause.
    EXPECT_EQ(Seconds(player().main.channel), 0.0);
    RunTurns(700ms);
    EXPECT_EQ(Captured(kMainDevice).find(stoppedAt + kBlock, Sounds), -1) << "the main card still sounds";
    EXPECT_EQ(TimeText(), QStringLiteral("00:00")) << "a stopped deck shows no remaining time";
    EXPECT_EQ(NowPlaying(), QStringLiteral("b.wav"));
    Capture cue = Captured(kCueDevice);
    EXPECT_TRUE(Level(0.25f)(cue.left(cue.frames() - 1), 0)) << "the pre-listen plays on";

    // A second Stop on a deck already at rest must change nothing: no restart, no other text in
    // the time display, no move from the start.
    DispatchCommand(Command::Stop);
    EXPECT_EQ(TimeText(), QStringLiteral("00:00"));
    EXPECT_EQ(Seconds(player().main.channel), 0.0);
}

// Run on the real-time clock too (ctest label "realtime").
TEST_F(PlayerTest, CtrlSpacePausesWhereItIsAndPlaysOnFromThere) {
    const QString a = MakeRamp(QStringLiteral("a.wav"), 0.5, 20);
    ImportTracks({a});
    SelectLibraryTrack(a);
    DispatchCommand(Command::Play);
    RunTurns(1000ms);

    DispatchCommand(Command::PauseMain);
    const uint32_t channel = player().main.channel;
    // Read after the pause command, so the comparison further down can be exact: even one more
    // block decoded during the paused second would change it.
    const double pausedAt = Seconds(channel);
    const int64_t pausedFrame = Captured(kMainDevice).frames();
    RunTurns(1000ms);
    EXPECT_EQ(Captured(kMainDevice).find(pausedFrame + kBlock, Sounds), -1) << "the main card still sounds";
    EXPECT_EQ(Seconds(channel), pausedAt) << "the pause keeps the position";
    EXPECT_EQ(TimeText(), QStringLiteral("Temps restant : 00:19")) << "the time display waits too";
    EXPECT_EQ(player().main.channel, channel) << "no card was thought lost";

    const int64_t resumedFrom = Captured(kMainDevice).frames();
    DispatchCommand(Command::PauseMain);
    RunTurns(600ms);
    const Capture main = Captured(kMainDevice);
    const int64_t resumed = main.find(resumedFrom, Sounds);
    ASSERT_GE(resumed, 0) << "nothing after the second Ctrl+Space";
    // The margin is a little wider than one 200 ms block, the amount by which the engine's
    // position and the sound written to the card can differ. Going back to the start would miss
    // it, with the pause near 1 s.
    EXPECT_NEAR(main.rampSeconds(resumed), pausedAt, 0.25) << "plays on from the pause";
    EXPECT_EQ(player().main.channel, channel);

    // A stop ends the pause: Ctrl+Space then has nothing to play on.
    DispatchCommand(Command::PauseMain);
    DispatchCommand(Command::Stop);
    DispatchCommand(Command::PauseMain);
    RunTurns(300ms);
    EXPECT_NE(audio().ChannelIsActive(channel), uint32_t(AUDIO_ACTIVE_PLAYING));
    EXPECT_EQ(Seconds(channel), 0.0);
}

TEST_F(PlayerTest, SeeksMoveFiveSecondsWithinTheTrack) {
    const QString a = MakeRamp(QStringLiteral("a.wav"), 0.5, 20);
    ImportTracks({a});
    SelectLibraryTrack(a);
    DispatchCommand(Command::Play);
    // Play then Stop leaves a channel open but at rest. Nothing moves it between setting a
    // position and reading it back, which is what makes exact comparisons possible in the table
    // below.
    DispatchCommand(Command::Stop);
    const uint32_t channel = player().main.channel;
    // A stopped deck only moves its position.
    struct Case {
        // Each case gives a starting position, a command and the position expected, in seconds.
        // The ends clamp: 3 - 5 would be -2 and becomes 0, while 17 + 5 would be 22 and becomes
        // 20, the track's length.
        double from;
        Command command;
        double to;
    } cases[] = {{10.0, Command::SeekBack, 5.0},     {3.0, Command::SeekBack, 0.0},
                 {0.0, Command::SeekBack, 0.0},      {10.0, Command::SeekForward, 15.0},
                 {17.0, Command::SeekForward, 20.0}, {20.0, Command::SeekForward, 20.0}};
    for (const Case &c : cases) {
        audio().ChannelSetPosition(channel, AudioSeconds2Bytes(channel, c.from), AUDIO_POS_BYTE);
        DispatchCommand(c.command);
        EXPECT_DOUBLE_EQ(Seconds(channel), c.to) << "command " << int(c.command) << " from " << c.from;
        EXPECT_EQ(audio().ChannelIsActive(channel), uint32_t(AUDIO_ACTIVE_STOPPED));
    }

    // A playing deck jumps, the main with Alt+Right and the cue with Alt+Shift+Left.
    audio().ChannelSetPosition(channel, 0, AUDIO_POS_BYTE);
    SelectLibraryTrack(a);
    // This start opens a new channel in place of the one the table used, so the old handle must
    // not be used from here on.
    DispatchCommand(Command::Play);
    DispatchCommand(Command::Cue);
    const uint32_t cue = player().cue.channel;
    // Far enough in for a full jump back: about 12.6 s less 5 gives 7.6 s. From under 5 s the seek
    // would clamp at the start and the step would be shorter than the -5.0 expected.
    audio().ChannelSetPosition(cue, AudioSeconds2Bytes(cue, 12.0), AUDIO_POS_BYTE);
    // Marked after the cue player was moved to 12 s, so that this move does not count as one of
    // the jumps looked for below.
    const int64_t mainFrom = Captured(kMainDevice).frames(), cueFrom = Captured(kCueDevice).frames();
    RunTurns(600ms);
    DispatchCommand(Command::SeekForward);
    DispatchCommand(Command::CueSeekBack);
    RunTurns(600ms);
    struct Jump {
        int device;
        int64_t from;
        double by;
    } jumps[] = {{kMainDevice, mainFrom, +5.0}, {kCueDevice, cueFrom, -5.0}};
    for (const Jump &j : jumps) {
        Capture c = Captured(j.device);
        const int64_t start = c.find(j.from, Sounds);
        ASSERT_GE(start, 0);
        int seen = 0;
        for (int64_t f = start + 1; f < c.frames(); ++f) {
            // Neighbouring frames of a ramp lie 1/44100 s apart, about 0.00002 s, well below the
            // 0.001 s threshold. Anything larger is a seek, and its size and sign are read
            // straight from the captured sound.
            const double step = c.rampSeconds(f) - c.rampSeconds(f - 1);
            if (std::fabs(step) < 1e-3)
                continue;
            ++seen;
            // The jump is taken from the position the output had reached: within a block.
            EXPECT_NEAR(step, j.by, 0.2) << "device " << j.device;
        }
        // Without this count the loop would also pass if no jump had been heard at all, or if one
        // seek had been carried out as several.
        EXPECT_EQ(seen, 1) << "device " << j.device << " jumps once";
    }
}

TEST_F(PlayerTest, TwentyVolumeStepsEndExactlyAtTheBoundsAndTheCapturedLevelFollows) {
    constexpr int64_t kBlockFrames = 44100 / 5;  // the capture output writes 200 ms at a time
    // A constant signal instead of a ramp: the captured sample is then 0.5 times the volume, for
    // example 0.375 at 0.75. Each step waits for about two blocks, so the forty steps for one deck
    // take some 16 s and the 30 s track outlasts them.
    const QString a = MakeSignal(QStringLiteral("level.wav"), QStringLiteral("0.5"), QStringLiteral("0.5"), 30);
    ImportTracks({a});
    struct Deck {
        Command start, down, up;
        int device;
        DeckId id;
        const char *key;
    } decksUnderTest[] = {{Command::Play, Command::VolumeDown, Command::VolumeUp, kMainDevice, DeckId::Main, "MasterVolume"},
                          {Command::Cue, Command::CueVolumeDown, Command::CueVolumeUp, kCueDevice, DeckId::Cue,
                           "Preecoute"}};
    for (const Deck &d : decksUnderTest) {
        SelectLibraryTrack(a);
        DispatchCommand(d.start);
        RunTurns(300ms);
        // Down comes first: twenty steps of 0.05 span the whole range, so the deck reaches 0 from
        // wherever it started, and the twenty steps up then have the full way to go.
        for (Command direction : {d.down, d.up}) {
            float expected = deck(d.id).volume;
            for (int step = 0; step < 20; ++step) {
                const int64_t before = Captured(d.device).frames();
                DispatchCommand(direction);
                // Repeats the float additions one by one instead of computing step * 0.05f, so
                // that rounding builds up in the same way and the volume can be compared exactly.
                expected = std::clamp(expected + (direction == d.up ? 0.05f : -0.05f), 0.0f, 1.0f);
                ASSERT_EQ(deck(d.id).volume, expected);
                // A block may have been rendered just before the command; the one after it
                // plays at the new volume, however late a loaded machine writes it.
                ASSERT_TRUE(RunTurnsUntil([&] { return Captured(d.device).frames() > before + kBlockFrames; }, 3s));
                Capture c = Captured(d.device);
                EXPECT_EQ(c.left(c.frames() - 1), 0.5f * expected) << d.key << " step " << step;
            }
            EXPECT_EQ(deck(d.id).volume, direction == d.up ? 1.0f : 0.0f) << d.key;
            QFile settings(SettingsFilePath());
            ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
            // The file is read from disk while the player still runs, so the volume must be saved
            // as it changes and not only on exit.
            EXPECT_TRUE(settings.readAll().contains(QByteArray(d.key) + (direction == d.up ? " = 1.000000" : " = 0.000000")))
                << d.key << " kept in the settings";
        }
    }
}

TEST_F(PlayerTest, TimeDisplayShowsTheLengthThenTheRemainingTimeOncePerSecond) {
    // The odd length tells rounding from cutting off: 125.6 s rounds to 126, shown as 02:06, where
    // dropping the fraction would give 02:05.
    const QString a = MakeRamp(QStringLiteral("a.wav"), 0.5, 125.6);
    ImportTracks({a});
    SelectLibraryTrack(a);
    DispatchCommand(Command::Play);
    EXPECT_EQ(TimeText(), QStringLiteral("02:06")) << "the length, rounded";
    // Leaves 5.6 s to play. Unlike the length, the remaining time drops its fraction, so it shows
    // 00:05 first; 2.5 s later 3.1 s remain and it shows 00:03.
    audio().ChannelSetPosition(player().main.channel, AudioSeconds2Bytes(player().main.channel, 120.0), AUDIO_POS_BYTE);
    QStringList shown;
    RunTurns(2500ms, [&] {
        // Only changes of text are kept. A display that skipped a second, or went back to an
        // earlier value, would therefore give a different list.
        if (shown.isEmpty() || shown.last() != TimeText())
            shown << TimeText();
    });
    EXPECT_EQ(shown, QStringList({QStringLiteral("Temps restant : 00:05"), QStringLiteral("Temps restant : 00:04"),
                                  QStringLiteral("Temps restant : 00:03")}));
}

TEST_F(PlayerTest, AStartReleasesTheChannelItReplacesEvenWhenItEnded) {
    const QString a = MakeRamp(QStringLiteral("a.wav"), 0.5, 20), brief = MakeRamp(QStringLiteral("brief.wav"), 0.25, 0.4);
    ImportTracks({a, brief});
    // Two whole capture blocks: no turn sees the last 0.1 s, so the main player's own
    // end-of-list stop does not release it first.
    struct Case {
        const char *what;
        Command command;
    } cases[] = {{"main", Command::Play}, {"cue", Command::Cue}};
    for (const Case &c : cases) {
        // A reference, so it follows the deck to each new channel, while the copies named playing
        // and ended keep the old handles for checking after they are replaced.
        uint32_t &channel = c.command == Command::Play ? player().main.channel : player().cue.channel;
        SelectLibraryTrack(a);
        DispatchCommand(c.command);
        const uint32_t playing = channel;
        if (c.command == Command::Cue)
            DispatchCommand(Command::Cue);  // a pre-listen stops before the next starts
        SelectLibraryTrack(brief);
        DispatchCommand(c.command);
        EXPECT_TRUE(Released(playing)) << c.what << ": the replaced channel";
        const uint32_t ended = channel;
        // An ended channel reads as stopped but still exists in the engine; it is the next start
        // that must release it.
        ASSERT_TRUE(RunTurnsUntil([&] { return audio().ChannelIsActive(ended) == AUDIO_ACTIVE_STOPPED; }, 3000ms));
        SelectLibraryTrack(a);
        DispatchCommand(c.command);
        EXPECT_TRUE(Released(ended)) << c.what << ": the ended channel";
        EXPECT_NE(channel, ended);
    }
}

// The witness is a plain function with no state of its own, so what it hears goes into this shared
// list. Each test has to clear the list before it listens.
QStringList heard;
void Hear(const QString &text) { heard << text; }

// A file with bytes that cannot be played is said in a box and never announced as playing:
// the main player plays on with what it had, the cue player stays silent.
TEST_F(PlayerTest, AFileThatCannotOpenIsSaidAndNotAnnouncedAsPlaying) {
    const QString good = MakeRamp(QStringLiteral("good.wav"), 0.5, 20);
    const QString bad = MakeGarbage(QStringLiteral("bad.mp3"));
    ImportTracks({good, bad});
    SelectLibraryTrack(good);
    DispatchCommand(Command::Play);
    const uint32_t channel = player().main.channel;
    ASSERT_NE(channel, 0u);
    // Installed after the good track has started, so that track's own announcement is not
    // collected. It is taken out again before the test ends, or later tests would go on filling
    // the list.
    tk::SetAnnouncementWitness(Hear);
    heard.clear();
    for (const Command command : {Command::Play, Command::Cue}) {
        SCOPED_TRACE(int(command));
        boxes.message(QStringLiteral("Erreur"), QStringLiteral("Fichier illisible"));
        SelectLibraryTrack(bad);
        DispatchCommand(command);
        EXPECT_EQ(player().main.channel, channel);
        EXPECT_EQ(audio().ChannelIsActive(channel), uint32_t(AUDIO_ACTIVE_PLAYING));
        EXPECT_EQ(player().cue.channel, 0u);
        // The field must keep the old name, so it may change only once the new file has been
        // opened.
        EXPECT_EQ(NowPlaying(), QStringLiteral("good.wav"));
    }
    tk::SetAnnouncementWitness(nullptr);
    EXPECT_EQ(heard, QStringList{});
}

// A file of zeros the size of a track, started from the automix list with Enter: a box
// says it cannot be read, nothing announces it as playing, the track before plays on.
TEST_F(PlayerTest, AZeroFilledFileStartedFromTheAutomixIsSaidUnreadable) {
    const QString good = MakeRamp(QStringLiteral("good.wav"), 0.5, 20);
    QTemporaryDir dir;
    const QString zeros = dir.filePath(QStringLiteral("zeros.mp3"));
    {
        // The inner block closes the file, which writes out what is still buffered, before the
        // import looks at it.
        QFile file(zeros);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(400000, '\0'));
    }
    ImportTracks({good, zeros});
    SelectLibraryTrack(good);
    DispatchCommand(Command::Play);
    const uint32_t channel = player().main.channel;
    ASSERT_NE(channel, 0u);
    AddToAutomix(zeros);
    tk::SetAnnouncementWitness(Hear);
    heard.clear();
    boxes.message(QStringLiteral("Erreur"), QStringLiteral("Fichier illisible"));
    // The entry just added is the last row. It must be both selected and focused for the command
    // to start from it.
    tk::ListSelect(ids::AutomixList, AutomixEntries().size() - 1);
    test::Focus(ids::AutomixList);
    DispatchCommand(Command::StartAutomix);
    // A few more turns after the command, so that an announcement or a change of track that comes
    // late is caught too.
    RunTurns(kTurnSound * 3);
    tk::SetAnnouncementWitness(nullptr);
    EXPECT_EQ(heard, QStringList{});
    EXPECT_EQ(player().main.channel, channel);
    EXPECT_EQ(audio().ChannelIsActive(channel), uint32_t(AUDIO_ACTIVE_PLAYING));
}

// A playing file cut short under the player (truncated, or overwritten with zeros as a
// full disk or a bad copy leaves it) is said once: "Fichier illisible : NAME".
TEST_F(PlayerTest, APlayingFileThatCanNoLongerBeReadIsSaid) {
    struct Case {
        const char *name;
        const char *codec;
        bool zeros;  // else truncated to half its size
    };
    QTemporaryDir dir;
    // The two files fail in different ways: the cut one runs out of data halfway, while the zeroed
    // one keeps its full length but no longer holds any sound that can be decoded.
    for (const Case &c : {Case{"cut.wav", "pcm_f32le", false}, Case{"zeroed.mp3", "libmp3lame", true}}) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                                QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                                QStringLiteral("-i"), QStringLiteral("sine=f=440:d=30"),
                                                QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"),
                                                QString::fromLatin1(c.codec), path});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
        ImportTracks({path});
        SelectLibraryTrack(path);
        DispatchCommand(Command::Play);
        ASSERT_NE(player().main.channel, 0u);
        // Lets the track get under way first, so the damage reaches a file that is already playing
        // and not one about to be opened.
        RunTurns(kTurnSound * 5);
        tk::SetAnnouncementWitness(Hear);
        heard.clear();
        {
            QFile file(path);
            const qint64 size = file.size();
            // ReadWrite opens the file without emptying it, where WriteOnly alone would cut it to
            // nothing. The changes are made in place, on the very file the player is reading.
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            if (c.zeros)
                file.write(QByteArray(size, '\0'));
            else
                file.resize(size / 2);
            // A later stamp, as any write but one in the second the track started has.
            file.setFileTime(QDateTime::currentDateTime().addSecs(10), QFileDevice::FileModificationTime);
        }
        const QString said = QStringLiteral("Fichier illisible : ") + QString::fromLatin1(c.name);
        // Half of a 30 s track leaves 15 s of sound, so a wait of 20 s still covers a player that
        // notices the damage only when it reaches the cut.
        EXPECT_TRUE(RunTurnsUntil([&] { return heard.contains(said); }, 20000ms)) << heard.join('|').toStdString();
        // Turns go on after the first announcement, so that a repeated one would show in the count
        // below.
        RunTurns(kTurnSound * 5);
        tk::SetAnnouncementWitness(nullptr);
        EXPECT_EQ(heard.count(said), 1);
        DispatchCommand(Command::Stop);
    }
}

}  // namespace
