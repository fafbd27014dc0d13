// The speaking keys and the end-of-track warning against the real decks on the capture
// backend: what they say of a track that plays, and when the warning comes.
#include "deck_fixture.h"

#include "audio/automix.h"
#include "audio/deck.h"
#include "audio/main_player.h"
#include "app/speech_options.h"
#include "audio/player_state.h"
#include "toolkit/announce.h"
#include "ui/shell/commands.h"
#include "ui/decks/end_warning.h"
#include "ui/decks/speaking_keys.h"

#include <QRegularExpression>

using namespace decks;
using namespace std::chrono_literals;

namespace {

class SpeakingKeysTest : public DeckTest {
protected:
    void TearDown() override { SetSpeakingClock({}); }
};

// Turns until the main player no longer sounds, with a warning of `lead` seconds following
// them as the loop's does; the remaining times at which it was said.
std::vector<double> WarningsUntilSilent(EndWatch &watch, int lead, std::chrono::milliseconds timeout) {
    std::vector<double> said;
    RunTurnsUntil(
        [&] {
            const EndWatchSight sight = SightOfMainDeck();
            if (watch.turn(lead, sight))
                said.push_back(sight.untilMark);
            return !sight.sounding;
        },
        timeout);
    return said;
}

// Turns for `duration`, the warning following them; how many times it was said.
int WarningsFor(EndWatch &watch, int lead, std::chrono::milliseconds duration) {
    int said = 0;
    RunTurns(duration, [&] { said += watch.turn(lead, SightOfMainDeck()).has_value(); });
    return said;
}

// What the player announces.
QStringList heard;

void Hear(const QString &text) { heard << text; }

void PlayWithEnter(const QString &path) {
    SelectLibraryTrack(path);
    DispatchCommand(Command::Play);
}

TEST_F(SpeakingKeysTest, TheWarningComesOnceAtItsTimeAndNotAfterASeekPastItNorAStop) {
    const QString track = MakeSignal(QStringLiteral("w12.wav"), QStringLiteral("0.2"), QStringLiteral("0"), 12.0);
    ImportTracks({track});

    PlayWithEnter(track);
    ASSERT_NE(player().main.channel, 0u);
    SeekDeck(DeckId::Main, 5.0);  // about 7 s left
    EndWatch played;
    const std::vector<double> said = WarningsUntilSilent(played, 5, 10000ms);
    ASSERT_EQ(said.size(), 1u) << "once per track";
    // Within one turn of its time (a turn is at most 100 ms while the decks play; the rest is load).
    EXPECT_LE(said[0], 5.0);
    EXPECT_GT(said[0], 4.7);

    PlayWithEnter(track);
    SeekDeck(DeckId::Main, 5.0);
    EndWatch seekedPast;
    EXPECT_EQ(WarningsFor(seekedPast, 5, 300ms), 0);
    SeekDeck(DeckId::Main, 5.0);  // about 2 s left: past the warning
    EXPECT_TRUE(WarningsUntilSilent(seekedPast, 5, 10000ms).empty()) << "said after a seek past it";

    PlayWithEnter(track);
    SeekDeck(DeckId::Main, 5.0);
    EndWatch stopped;
    EXPECT_EQ(WarningsFor(stopped, 5, 1000ms), 0);  // 6 s left
    DispatchCommand(Command::Stop);
    EXPECT_EQ(WarningsFor(stopped, 5, 1500ms), 0) << "said after a stop";
}

TEST_F(SpeakingKeysTest, InAutomixTheWarningComesBeforeTheCrossfade) {
    const QString first = MakeSignal(QStringLiteral("a14.wav"), QStringLiteral("0.2"), QStringLiteral("0"), 14.0);
    const QString second = MakeSignal(QStringLiteral("b8.wav"), QStringLiteral("0"), QStringLiteral("0.2"), 8.0);
    ImportTracks({first, second});
    AddToAutomix(first);
    AddToAutomix(second);
    ASSERT_EQ(StartAutomixEntry(0).result, EntryStart::Started);
    const uint32_t channel = player().main.channel;
    SeekDeck(DeckId::Main, 2.0);  // 12 s left: 6 s to the crossfade
    EndWatch watch;
    std::optional<double> remainingWhenSaid;
    ASSERT_TRUE(RunTurnsUntil(
        [&] {
            if (watch.turn(5, SightOfMainDeck()))
                remainingWhenSaid = MainRemainingSeconds();
            return player().main.channel != channel;
        },
        10000ms))
        << "no crossfade";
    ASSERT_TRUE(remainingWhenSaid) << "no warning before the crossfade";
    // The crossfade starts with 6 s left; the warning 5 s before it.
    EXPECT_LE(*remainingWhenSaid, 11.0);
    EXPECT_GT(*remainingWhenSaid, 10.7);
}

// The main loop itself: the warning chosen is said before the crossfade, and the crossfade's
// news only while the user keeps it on.
TEST_F(SpeakingKeysTest, TheLoopSaysTheWarningAndTheCrossfadeNewsAsChosen) {
    const QString first = MakeSignal(QStringLiteral("n12.wav"), QStringLiteral("0.2"), QStringLiteral("0"), 12.0);
    const QString second = MakeSignal(QStringLiteral("n8.wav"), QStringLiteral("0"), QStringLiteral("0.2"), 8.0);
    ImportTracks({first, second});
    tk::SetAnnouncementWitness(Hear);
    for (const bool news : {true, false}) {
        ResetDecks();
        AddToAutomix(first);
        AddToAutomix(second);
        speechOptions() = {5, news};
        heard.clear();
        ASSERT_EQ(StartAutomixEntry(0).result, EntryStart::Started);
        const uint32_t channel = player().main.channel;
        SeekDeck(DeckId::Main, 0.5);  // 5.5 s to the crossfade
        EXPECT_TRUE(RunTurnsUntil([&] { return player().main.channel != channel; }, 10000ms)) << "no crossfade";
        RunTurns(300ms);
        const QStringList expected = news ? QStringList{QStringLiteral("Fin dans 5 secondes"), QStringLiteral("n8.wav")}
                                          : QStringList{QStringLiteral("Fin dans 5 secondes")};
        EXPECT_EQ(heard, expected) << "crossfade news " << news;
    }
    tk::SetAnnouncementWitness(nullptr);
    speechOptions() = {};
}

qint64 pressMs = 0;
QTime timeOfDay;

TEST_F(SpeakingKeysTest, TheKeysAnswerFromWhatPlaysAndWhatComesNext) {
    const QString first = MakeSignal(QStringLiteral("k10.wav"), QStringLiteral("0.2"), QStringLiteral("0"), 10.0);
    const QString second = MakeSignal(QStringLiteral("k8.wav"), QStringLiteral("0"), QStringLiteral("0.2"), 8.0);
    ImportTracks({first, second});
    SetSpeakingClock({[] { return timeOfDay; }, [] { return pressMs; }});

    pressMs = 1000;
    EXPECT_EQ(SpeakMainRemaining(), QStringLiteral("Aucune lecture"));
    EXPECT_EQ(SpeakCueRemaining(), QStringLiteral("Préécoute : aucune lecture"));
    EXPECT_EQ(SpeakQueue(), QStringLiteral("File d'attente vide"));

    AddToAutomix(first);
    AddToAutomix(second);
    EXPECT_EQ(SpeakNowAndNext(), QStringLiteral("Aucune lecture. Ensuite : k10.wav"));
    ASSERT_EQ(StartAutomixEntry(0).result, EntryStart::Started);

    // Just started: the first block may not have played yet.
    const QRegularExpression brief(QStringLiteral("^Reste (10|9|8) secondes$"));
    const QRegularExpression full(QStringLiteral(
        "^Reste (10|9|8) secondes, écoulé (0 seconde|moins d'une seconde|1 seconde), durée totale 10 secondes$"));
    pressMs = 5000;
    EXPECT_TRUE(brief.match(SpeakMainRemaining()).hasMatch());
    pressMs = 5400;  // twice quickly: the details
    const QString second2 = SpeakMainRemaining();
    EXPECT_TRUE(full.match(second2).hasMatch()) << second2.toStdString();
    pressMs = 5700;  // a third press is a first one again
    EXPECT_TRUE(brief.match(SpeakMainRemaining()).hasMatch());
    pressMs = 9000;
    EXPECT_TRUE(brief.match(SpeakMainRemaining()).hasMatch());

    // About 4 s to the crossfade: from 14:29:58 it starts in the minute of 14:30.
    timeOfDay = QTime(14, 29, 58);
    EXPECT_EQ(SpeakNowAndNext(), QStringLiteral("En cours : k10.wav. Ensuite : k8.wav, à 14 h 30"));
    const QString queue = SpeakQueue();
    // About 10 s left, then 8 s of the next less the 6 s they overlap.
    const QRegularExpression queueAnswer(QStringLiteral("^File d'attente : 1[12] secondes, 2 morceaux$"));
    EXPECT_TRUE(queueAnswer.match(queue).hasMatch())
        << queue.toStdString();
}

}  // namespace
