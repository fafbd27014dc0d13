// The speaking keys and the end-of-track warning against the real decks on the capture
// backend: what they say of a track that plays, and when the warning comes.
#include "deck_fixture.h"

#include "audio/automix.h"
#include "audio/deck.h"
#include "audio/main_player.h"
#include "app/speech_options.h"
#include "audio/player_state.h"
#include "toolkit/announce.h"
#include "main_window_fixture.h"
#include "toolkit/controls.h"
#include "ui/shell/commands.h"
#include "ui/shell/ids.h"
#include "ui/decks/automix_view.h"
#include "ui/decks/end_warning.h"
#include "ui/decks/speaking_keys.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <map>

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

qint64 pressMs = 0;
QTime timeOfDay;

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

// Steps on a queue of 8 s tracks qa qb qc qd, as the keys give them: "start N" (Shift+Enter
// on row N), "cut N" (Ctrl+X on row N), "paste N" (Ctrl+Shift+V on row N), "seek S" (S s on),
// "pause" (Ctrl+Space), "escape".
void RunQueueSteps(const QString &steps) {
    const QStringList words = steps.split(' ', Qt::SkipEmptyParts);
    for (int i = 0; i < words.size(); ++i) {
        const QString &w = words[i];
        const auto number = [&] { return words[++i].toInt(); };
        if (w == "start") {
            tk::ListSelect(ids::AutomixList, number());
            test::Focus(ids::AutomixList);
            DispatchCommand(Command::StartAutomix);
        } else if (w == "cut" || w == "paste") {
            tk::ListSelect(ids::AutomixList, number());
            DispatchCommand(w == "cut" ? Command::TakeAutomixEntry : Command::PutAutomixEntry);
        } else if (w == "seek") {
            SeekDeck(DeckId::Main, number());
        } else if (w == "pause") {
            DispatchCommand(Command::PauseMain);
        } else if (w == "escape") {
            DispatchCommand(Command::Stop);
        } else {
            FAIL() << "unknown step " << w.toStdString();
        }
    }
}

class QueueKeysTest : public SpeakingKeysTest {
protected:
    void SetUp() override {
        SpeakingKeysTest::SetUp();
        for (const char *name : {"qa", "qb", "qc", "qd"})
            files[name] = MakeSignal(QStringLiteral("%1.wav").arg(name), QStringLiteral("0.2"), QStringLiteral("0"), 8);
        ImportTracks({files["qa"], files["qb"], files["qc"], files["qd"]});
        timeOfDay = QTime(10, 0, 30);
        SetSpeakingClock({[] { return timeOfDay; }, [] { return pressMs += 5000; }});
    }
    void Queue(const char *names) {
        ResetDecks();
        for (const QString &name : QString::fromLatin1(names).split(' '))
            AddToAutomix(files[name]);
        RefreshAutomixView();
    }
    std::map<QString, QString> files;
};

// After every cut and paste, F5 names the entry that the automatic advance then starts, and
// F7 counts the track on air with every entry after it: the position follows the entry last
// started wherever it is moved, and the entries moved around it.
TEST_F(QueueKeysTest, AfterCutAndPasteF5AndTheAdvanceAgreeOnWhatComesNext) {
    const struct {
        const char *steps;
        const char *order;
        const char *next;  // nullptr: none
        const char *queue;
    } cases[] = {
        {"start 3 cut 3 paste 1", "qa qd qb qc", "qb", "12 secondes, 3 morceaux"},
        {"start 2 cut 2 paste 0", "qc qa qb qd", "qa", "14 secondes, 4 morceaux"},
        {"start 0 cut 0 paste 3", "qb qc qa qd", "qd", "10 secondes, 2 morceaux"},
        {"start 1 cut 3 paste 0", "qd qa qb qc", "qc", "10 secondes, 2 morceaux"},
        {"start 2 cut 0 paste 3", "qb qc qa qd", "qa", "12 secondes, 3 morceaux"},
        {"start 0 cut 3 paste 1", "qa qd qb qc", "qd", "14 secondes, 4 morceaux"},
        {"start 1 cut 2 paste 3", "qa qb qc qd", "qc", "12 secondes, 3 morceaux"},
        {"start 1 cut 1 paste 1", "qa qb qc qd", "qc", "12 secondes, 3 morceaux"},
        {"start 3 cut 3 paste 3", "qa qb qc qd", nullptr, "8 secondes, 1 morceau"},
        {"start 3 cut 0 paste 3", "qb qc qa qd", nullptr, "8 secondes, 1 morceau"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.steps);
        Queue("qa qb qc qd");
        RunQueueSteps(QString::fromLatin1(c.steps));
        EXPECT_EQ(AutomixTitles().join(' '), QString::fromLatin1(c.order).replace(' ', ".wav ") + ".wav");
        const QString playing = QFileInfo(player().main.trackPath).fileName();
        // Just started, the track has its 8 s: the next starts at 6 s left, within the minute.
        const QString next = c.next ? QStringLiteral(". Ensuite : %1.wav, à 10 h").arg(QLatin1String(c.next))
                                    : QStringLiteral(". Aucun morceau ensuite");
        EXPECT_EQ(SpeakNowAndNext(), QStringLiteral("En cours : ") + playing + next);
        EXPECT_EQ(SpeakQueue(), QStringLiteral("File d'attente : ") + QString::fromUtf8(c.queue));
        const uint32_t channel = player().main.channel;
        if (c.next) {
            ASSERT_TRUE(RunTurnsUntil([&] { return player().main.channel != channel; }, 5000ms)) << "no advance";
            EXPECT_EQ(player().main.trackPath, files[c.next]) << "the advance started another entry";
        } else {
            RunTurns(3000ms);  // past the moment an advance would come
            EXPECT_EQ(player().main.channel, channel) << "the advance started an entry after the last";
        }
        DispatchCommand(Command::Stop);
    }
}

// A paused track is still the one on air: F3 gives its time left, F5 names it and what
// follows it, F7 counts it. Queue qa qb qc, 8 s each.
TEST_F(QueueKeysTest, F3F5AndF7AnswerForAPausedTrackAndForNothingPlaying) {
    const struct {
        const char *steps;
        const char *f3, *f5, *f7;
    } cases[] = {
        {"", "Aucune lecture", "Aucune lecture. Ensuite : qa.wav", "File d'attente : 12 secondes, 3 morceaux"},
        {"start 0 seek 2 pause", "En pause, reste 6 secondes", "En pause : qa.wav. Ensuite : qb.wav",
         "File d'attente : 10 secondes, 3 morceaux"},
        {"start 0 seek 2 pause pause", "Reste 6 secondes", "En cours : qa.wav. Ensuite : qb.wav, à 10 h",
         "File d'attente : 10 secondes, 3 morceaux"},
        {"start 2 seek 3 pause", "En pause, reste 5 secondes", "En pause : qc.wav. Aucun morceau ensuite",
         "File d'attente : 5 secondes, 1 morceau"},
        {"start 1 escape", "Aucune lecture", "Aucune lecture. Ensuite : qc.wav", "File d'attente : 8 secondes, 1 morceau"},
        {"start 0 seek 2 pause cut 0 paste 2", "En pause, reste 6 secondes", "En pause : qa.wav. Ensuite : qc.wav",
         "File d'attente : 8 secondes, 2 morceaux"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.steps);
        Queue("qa qb qc");
        RunQueueSteps(QString::fromLatin1(c.steps));
        EXPECT_EQ(SpeakMainRemaining(), QString::fromUtf8(c.f3));
        EXPECT_EQ(SpeakNowAndNext(), QString::fromUtf8(c.f5));
        EXPECT_EQ(SpeakQueue(), QString::fromUtf8(c.f7));
    }
    // Twice quickly on a paused track: the details too.
    Queue("qa qb qc");
    RunQueueSteps(QStringLiteral("start 0 seek 2 pause"));
    SetSpeakingClock({[] { return timeOfDay; }, [] { return pressMs += 100; }});
    SpeakMainRemaining();
    EXPECT_EQ(SpeakMainRemaining(), QStringLiteral("En pause, reste 6 secondes, écoulé 2 secondes, durée totale 8 secondes"));
    DispatchCommand(Command::Stop);
}

}  // namespace
