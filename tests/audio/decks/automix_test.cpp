// The automix list: its crossfades heard on the capture backend, and the orders that
// its commands and its cursor give.
#include "deck_fixture.h"
#include "library_test_fixture.h"

#include "audio/audio_api.h"
#include "audio/automix.h"
#include "audio/player_state.h"
#include "main_window_fixture.h"
#include "toolkit/announce.h"
#include "toolkit/controls.h"
#include "ui/decks/automix_commands.h"
#include "ui/decks/automix_view.h"
#include "ui/decks/speaking_keys.h"
#include "ui/decks/deck_commands.h"
#include "ui/shell/commands.h"
#include "ui/shell/dispatch.h"
#include "ui/shell/ids.h"
#include "ui/library/library_view.h"

#include <QAbstractItemView>
#include <QStringList>
#include <cmath>
#include <map>

using namespace decks;
using namespace std::chrono_literals;

namespace {

constexpr int64_t kFadeFrames = kRate * 3 / 2;
const QString kAutomix = QStringLiteral("Auto-Mix");
const QString kClearQuestion = QStringLiteral("Vider la liste Auto-Mix ?");

bool Released(uint32_t channel) {
    audio().ChannelIsActive(channel);
    return AudioErrorCode() == AUDIO_ERROR_HANDLE;
}

void StartAutomixAt(int row) {
    tk::ListSelect(ids::AutomixList, row);
    test::Focus(ids::AutomixList);
    DispatchCommand(Command::StartAutomix);
}

class AutomixTest : public DeckTest {};

// What the player announces while one lives.
QStringList heard;
struct Hearing {
    Hearing() {
        heard.clear();
        tk::SetAnnouncementWitness([](const QString &text) { heard << text; });
    }
    ~Hearing() { tk::SetAnnouncementWitness(nullptr); }
};

// Several rows selected in the automix list, as Shift and Ctrl with the arrows leave them.
void ChooseAutomixRows(const std::vector<int> &rows) {
    auto *view = qobject_cast<QAbstractItemView *>(test::Widget(ids::AutomixList));
    ASSERT_NE(view, nullptr);
    view->selectionModel()->clearSelection();
    for (int row : rows)
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The automix row that reads "en cours" first, -1 when none; -2 when more than one does.
int MarkedRow() {
    int marked = -1;
    for (int row = 0; row < tk::ListCount(ids::AutomixList); ++row)
        if (tk::ListRowSpoken(ids::AutomixList, row).startsWith(QStringLiteral("en cours")))
            marked = marked == -1 ? row : -2;
    return marked;
}

void PressInFocus(Qt::Key key) {
    QTest::keyClick(QApplication::focusWidget(), key);
    test::RunTurns();
}

// Three 8 s tracks, each on its own channel so that both sides of a crossfade read apart:
// the first two on the left and the right at 0.2 and 0.4, the third on the left at 0.6.
// Run on the real-time clock too (ctest label "realtime").
TEST_F(AutomixTest, QueuePlaysInOrderWithCrossfadesFromSixSecondsLeft) {
    const QString q0 = MakeSignal(QStringLiteral("q0.wav"), QStringLiteral("0.2"), QStringLiteral("0"), 8.0);
    const QString q1 = MakeSignal(QStringLiteral("q1.wav"), QStringLiteral("0"), QStringLiteral("0.4"), 8.0);
    const QString q2 = MakeSignal(QStringLiteral("q2.wav"), QStringLiteral("0.6"), QStringLiteral("0"), 8.05);
    ImportTracks({q0, q1, q2});
    for (const QString &q : {q0, q1, q2})
        AddRowToAutomix(LibraryRow(q));
    player().main.volume = 0.5f;  // the new track must end at the master volume, not at 1
    const int64_t from = Captured(kMainDevice).frames();

    StartAutomixAt(0);
    std::vector<uint32_t> channels{player().main.channel};
    ASSERT_NE(channels[0], 0u);
    ASSERT_TRUE(RunTurnsUntil(
        [&] {
            if (player().main.channel && player().main.channel != channels.back())
                channels.push_back(player().main.channel);
            return channels.size() == 3 && player().main.channel == 0;
        },
        20000ms))
        << "the queue did not play out";
    RunTurns(300ms);
    EXPECT_EQ(tk::ListSelectedIndex(ids::AutomixList), 0) << "the automatic advance leaves the selected row";
    EXPECT_EQ(tk::ControlText(ids::NowPlayingField), QStringLiteral("q2.wav"));
    for (uint32_t c : channels)
        EXPECT_TRUE(Released(c)) << "channel " << c << " was left behind";

    const Capture c = Captured(kMainDevice);
    const int64_t s0 = c.find(from, [](float l, float) { return l != 0; });
    ASSERT_GE(s0, 0);
    const int64_t s1 = c.find(s0, [](float, float r) { return r != 0; });
    ASSERT_GE(s1, 0) << "the second track never started";
    const int64_t s2 = c.find(s1 + kFadeFrames, [](float l, float) { return l != 0; });
    ASSERT_GE(s2, 0) << "the third track never started";
    // Every start rises from silence while the track it replaces falls, both straight
    // over 1.5 s; the replacements come when 6 s of the outgoing track remain.
    struct Fade {
        const char *what;
        int64_t onset;
        int64_t outgoingStart;  // -1: nothing was playing
        int incoming;           // channel: 0 left, 1 right
        float incomingLevel, outgoingLevel;
    } fades[] = {{"q0 from silence", s0, -1, 0, 0.1f, 0.0f},
                 {"q0 to q1", s1, s0, 1, 0.2f, 0.1f},
                 {"q1 to q2", s2, s1, 0, 0.3f, 0.2f}};
    for (const Fade &fade : fades) {
        if (fade.outgoingStart >= 0) {
            const int64_t mark = fade.outgoingStart + 2 * kRate;
            // Started ahead and anchored to the outgoing track: on its mark to the frame,
            // whenever the turn came.
            EXPECT_EQ(fade.onset, mark) << fade.what << ": started " << double(fade.onset - mark) / kRate
                                        << " s after 6 s were left";
        }
        int bad = 0;
        for (int64_t k = 0; k < kFadeFrames + kBlock; ++k) {
            const double g = std::min(1.0, double(k + 1) / kFadeFrames);
            const float in = fade.incoming ? c.right(fade.onset + k) : c.left(fade.onset + k);
            const float out = fade.incoming ? c.left(fade.onset + k) : c.right(fade.onset + k);
            bad += std::fabs(in - fade.incomingLevel * g) > 2e-4 || std::fabs(out - fade.outgoingLevel * (1 - g)) > 2e-4;
        }
        EXPECT_EQ(bad, 0) << fade.what << ": frames off the two straight lines";
    }
    // The last track stops in its final 0.1 s.
    const int64_t last = c.findLast([](float l, float) { return l != 0; });
    const double played = double(last + 1 - s2) / kRate;
    EXPECT_GE(played, 8.05 - 0.1);
    EXPECT_LT(played, 8.05);
}

TEST_F(AutomixTest, AnEntryThatCannotBeOpenedIsSkippedOnTheNextTurn) {
    const QString q0 = MakeSignal(QStringLiteral("q0.wav"), QStringLiteral("0.2"), QStringLiteral("0"), 8.0);
    const QString bad = MakeGarbage(QStringLiteral("bad.mp3"));
    const QString q1 = MakeSignal(QStringLiteral("q1.wav"), QStringLiteral("0"), QStringLiteral("0.4"), 8.0);
    ImportTracks({q0, bad, q1});
    for (const QString &q : {q0, bad, q1})
        AddRowToAutomix(LibraryRow(q));
    const int64_t from = Captured(kMainDevice).frames();
    StartAutomixAt(0);
    const uint32_t first = player().main.channel;
    ASSERT_TRUE(RunTurnsUntil([&] { return player().main.channel != first; }, 5000ms));
    RunTurns(500ms);
    EXPECT_EQ(tk::ControlText(ids::NowPlayingField), QStringLiteral("q1.wav"));
    const Capture c = Captured(kMainDevice);
    const int64_t s0 = c.find(from, [](float l, float) { return l != 0; });
    const int64_t onset = c.find(s0, [](float, float r) { return r != 0; });
    ASSERT_GE(onset, 0);
    EXPECT_EQ(onset, s0 + 2 * kRate) << "the skip costs a turn, within the time the start is given ahead";
    for (int64_t f = s0 + kFadeFrames; f < onset; ++f)
        ASSERT_NEAR(c.left(f), 0.2f, 1e-6) << "the outgoing track broke off while the bad entry was tried";
}

// The next entry is prepared half a second before its mark; a command given meanwhile
// takes that back before it acts: Ctrl+Enter starts the entry at once, and once only;
// Escape silences the main player, and nothing starts at the mark.
TEST_F(AutomixTest, ACommandBeforeTheMarkTakesBackTheAdvancePreparedAhead) {
    const QString q0 = MakeSignal(QStringLiteral("q0.wav"), QStringLiteral("0.2"), QStringLiteral("0"), 8.0);
    const QString q1 = MakeSignal(QStringLiteral("q1.wav"), QStringLiteral("0"), QStringLiteral("0.4"), 8.0);
    ImportTracks({q0, q1});
    const auto remaining = [] {
        const uint32_t ch = player().main.channel;
        return audio().ChannelBytes2Seconds(ch, audio().ChannelGetLength(ch, AUDIO_POS_BYTE) -
                                                    audio().ChannelGetPosition(ch, AUDIO_POS_BYTE));
    };
    for (const Command command : {Command::CrossfadeNext, Command::Stop}) {
        SCOPED_TRACE(command == Command::CrossfadeNext ? "Ctrl+Enter" : "Escape");
        EmptyAutomixList();
        AddRowToAutomix(LibraryRow(q0));
        AddRowToAutomix(LibraryRow(q1));
        const int64_t from = Captured(kMainDevice).frames();
        StartAutomixAt(0);
        ASSERT_TRUE(RunTurnsUntil([&] { return remaining() <= 6.45; }, 5000ms));
        ASSERT_GT(remaining(), 6.0) << "the test came too late";
        EXPECT_EQ(tk::ControlText(ids::NowPlayingField), QStringLiteral("q0.wav")) << "nothing shown before the mark";
        const int64_t given = Captured(kMainDevice).frames();
        DispatchCommand(command);
        RunTurns(2500ms);
        const Capture c = Captured(kMainDevice);
        const int64_t s0 = c.find(from, [](float l, float) { return l != 0; });
        ASSERT_GE(s0, 0);
        const int64_t q1Start = c.find(s0, [](float, float r) { return r != 0; });
        if (command == Command::CrossfadeNext) {
            EXPECT_EQ(tk::ControlText(ids::NowPlayingField), QStringLiteral("q1.wav"));
            ASSERT_GE(q1Start, 0);
            EXPECT_LT(q1Start, s0 + 2 * kRate) << "started by the command, not at the mark";
            EXPECT_LE(q1Start, given + 2 * kBlock);
            EXPECT_FLOAT_EQ(c.right(q1Start + kFadeFrames + 100), 0.4f) << "the prepared copy sounded too";
            DispatchCommand(Command::Stop);
            RunTurns(300ms);
        } else {
            EXPECT_EQ(q1Start, -1) << "the prepared entry sounded after Escape";
            EXPECT_EQ(c.find(given + 2 * kBlock, [](float l, float) { return l != 0; }), -1)
                << "the main player went on after Escape";
        }
    }
}

// A hand-edited settings file can hold a master volume that is not a number: a
// crossfade must still rise to a level the engine takes, and a step must leave it.
TEST_F(AutomixTest, AMasterVolumeThatIsNotANumberStillFadesInAndAStepLeavesIt) {
    const QString q0 = MakeSignal(QStringLiteral("q0.wav"), QStringLiteral("0.2"), QStringLiteral("0"), 8.0);
    ImportTracks({q0});
    AddRowToAutomix(LibraryRow(q0));
    player().main.volume = std::nanf("");
    StartAutomixAt(0);
    ASSERT_NE(player().main.channel, 0u);
    RunTurns(1800ms);
    const Capture c = Captured(kMainDevice);
    EXPECT_EQ(c.left(c.frames() - 1), 0.2f) << "the fade-in ends at full";
    DispatchCommand(Command::VolumeUp);
    EXPECT_EQ(player().main.volume, 0.0f) << "as the radio's steps do";
}

// Without the window's turns: what the automatic advance did is left in the decks' state for
// whichever view reads it next, its news once.
TEST_F(AutomixTest, TheAutomaticAdvanceLeavesItsTitleAndNewsInTheDecksState) {
    const QString q0 = MakeSignal(QStringLiteral("q0.wav"), QStringLiteral("0.2"), QStringLiteral("0"), 8.0);
    const QString q1 = MakeSignal(QStringLiteral("q1.wav"), QStringLiteral("0"), QStringLiteral("0.4"), 8.0);
    ImportTracks({q0, q1});
    AddToAutomix(q0);
    AddToAutomix(q1);
    const EntryStart start = StartAutomixEntry(0);
    EXPECT_EQ(start.result, EntryStart::Started);
    EXPECT_EQ(start.news, QStringLiteral("q0.wav"));
    EXPECT_EQ(player().display.nowPlaying, QStringLiteral("q0.wav"));
    const uint32_t first = player().main.channel;
    ASSERT_NE(first, 0u);
    const auto until = std::chrono::steady_clock::now() + 5000ms;
    for (auto played = 0ms; player().main.channel == first && (played < 5000ms || std::chrono::steady_clock::now() < until);) {
        CheckAutomix();
        played += PassTime(10ms);
    }
    ASSERT_NE(player().main.channel, first) << "no advance";
    EXPECT_EQ(player().display.nowPlaying, QStringLiteral("q1.wav"));
    EXPECT_EQ(player().display.clock.value(), QStringLiteral("00:08"));
    EXPECT_EQ(AutomixPosition(), 1);
    EXPECT_EQ(TakeDeckNews(), QStringList{QStringLiteral("q1.wav")});
    EXPECT_TRUE(TakeDeckNews().isEmpty());
}

// A paste of files into the library puts the position back before the first entry, as at
// start: the track started next with Enter hands over to the first entry, not the second.
TEST_F(AutomixTest, AfterAPasteATrackStartedWithEnterHandsOverToTheFirstEntry) {
    const QString played = MakeSignal(QStringLiteral("enter.wav"), QStringLiteral("0.2"), QStringLiteral("0"), 7.0);
    const QString first = MakeSignal(QStringLiteral("x.wav"), QStringLiteral("0"), QStringLiteral("0.1"), 7.0);
    const QString second = MakeSignal(QStringLiteral("y.wav"), QStringLiteral("0"), QStringLiteral("0.4"), 7.0);
    ImportTracks({played, first, second});
    AddRowToAutomix(LibraryRow(first));
    AddRowToAutomix(LibraryRow(second));
    StartAutomixAt(1);
    ResetAutomixPosition();  // what the paste does
    EXPECT_EQ(AutomixPosition(), -1);
    SelectLibraryTrack(played);
    DispatchCommand(Command::Play);
    const uint32_t channel = player().main.channel;
    ASSERT_TRUE(RunTurnsUntil([&] { return player().main.channel != channel; }, 5000ms));
    EXPECT_EQ(tk::ControlText(ids::NowPlayingField), QStringLiteral("x.wav"));
}

TEST_F(AutomixTest, APausedTrackKeepsItsNextEntryWaitingUntilItPlaysOn) {
    const QString played = MakeSignal(QStringLiteral("p.wav"), QStringLiteral("0.2"), QStringLiteral("0"), 8.0);
    const QString next = MakeSignal(QStringLiteral("n.wav"), QStringLiteral("0"), QStringLiteral("0.4"), 8.0);
    ImportTracks({played, next});
    AddRowToAutomix(LibraryRow(played));
    AddRowToAutomix(LibraryRow(next));
    StartAutomixAt(0);
    const uint32_t first = player().main.channel;
    // Paused with 5 s left: past the moment the next entry would have started.
    SeekMain(+3.0);
    DispatchCommand(Command::PauseMain);
    RunTurns(1500ms);
    EXPECT_EQ(player().main.channel, first) << "the next entry started during the pause";
    EXPECT_EQ(Captured(kMainDevice).find(Captured(kMainDevice).frames() - kBlock, [](float l, float r) {
        return l != 0.0f || r != 0.0f;
    }), -1) << "the paused deck sounds";

    DispatchCommand(Command::PauseMain);
    EXPECT_TRUE(RunTurnsUntil([&] { return player().main.channel != first; }, 1000ms))
        << "once it plays on, the next entry follows at once";
}

// The position starts where a clear leaves it, before the first entry: a track started with
// Enter hands over at its crossfade to the one entry queued meanwhile, as the player starts
// and after a clear. Not a DeckTest: its set-up would clear the list first.
TEST(AutomixAtStart, ATrackStartedWithEnterHandsOverToTheFirstEntryQueued) {
    StartPlayer();
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    test::DialogScript boxes;
    // ctest runs each test in a process of its own, where the list is as start-up left it.
    if (AutomixChanges().count() != 0)
        GTEST_SKIP() << "the automix list was used earlier in this process";
    const QString played = MakeSignal(QStringLiteral("enter.wav"), QStringLiteral("0.2"), QStringLiteral("0"), 7.0);
    const QString queued = MakeSignal(QStringLiteral("queued.wav"), QStringLiteral("0"), QStringLiteral("0.4"), 7.0);
    ImportTracks({played, queued});
    for (const bool cleared : {false, true}) {
        SCOPED_TRACE(cleared ? "after a clear" : "as the player starts");
        if (cleared)
            DispatchControl(ids::ClearAutomixButton, tk::ControlClick);  // one entry: no question
        EXPECT_EQ(AutomixPosition(), -1);
        const int64_t from = Captured(kMainDevice).frames();
        SelectLibraryTrack(played);
        DispatchCommand(Command::Play);
        SelectLibraryTrack(queued);
        DispatchCommand(Command::AddToAutomix);
        EXPECT_TRUE(SpeakNowAndNext().startsWith(QStringLiteral("En cours : enter.wav. Ensuite : queued.wav, à ")));
        const uint32_t first = player().main.channel;
        ASSERT_NE(first, 0u);
        ASSERT_TRUE(RunTurnsUntil([&] { return player().main.channel != first; }, 5000ms)) << "no crossfade";
        EXPECT_EQ(player().main.trackPath, queued);
        EXPECT_EQ(AutomixPosition(), 0);
        RunTurns(300ms);
        const Capture c = Captured(kMainDevice);
        const int64_t s0 = c.find(from, [](float l, float) { return l != 0; });
        ASSERT_GE(s0, 0);
        const int64_t onset = c.find(s0, [](float, float r) { return r != 0; });
        EXPECT_EQ(onset, s0 + kRate) << "the queued entry starts when 6 s of the 7 s track are left";
        DispatchCommand(Command::Stop);
        RunTurns(300ms);
    }
}

// Delete in the automix list takes the entries selected there out of the queue, without a
// question, whatever library rows were selected before; the track on air plays on and the
// entry after it comes next. Queue a b c d; `start`: the row started with Shift+Enter first.
TEST_F(AutomixTest, DeleteInTheAutomixListRemovesItsEntriesAndLeavesTheLibraryWhole) {
    std::map<QString, QString> files;
    QStringList all;
    for (const char *name : {"a", "b", "c", "d"}) {
        files[name] = MakeSignal(QStringLiteral("del-%1.wav").arg(name), QStringLiteral("0.2"), QStringLiteral("0"), 8);
        all << files[name];
    }
    ImportTracks(all);
    const QStringList libraryPaths = RowPaths().toStringList();
    const struct Case {
        int start;
        std::vector<int> chosen;
        const char *order;
        const char *news;
        int selected;  // the row the user is left on
        const char *next;
        int marked;    // the row that reads "en cours"
    } cases[] = {
        {-1, {1}, "a c d", "Retiré de l'Auto-Mix : del-b.wav", 1, "a", -1},
        {-1, {0, 3}, "b c", "2 morceaux retirés de l'Auto-Mix", 0, "b", -1},
        {-1, {3}, "a b c", "Retiré de l'Auto-Mix : del-d.wav", 2, "a", -1},
        {-1, {0, 1, 2, 3}, "", "4 morceaux retirés de l'Auto-Mix", -1, nullptr, -1},
        {1, {1}, "a c d", "Retiré de l'Auto-Mix : del-b.wav", 1, "c", -1},
        {2, {0, 1}, "c d", "2 morceaux retirés de l'Auto-Mix", 0, "d", 0},
        {1, {2}, "a b d", "Retiré de l'Auto-Mix : del-c.wav", 2, "d", 1},
        {3, {3}, "a b c", "Retiré de l'Auto-Mix : del-d.wav", 2, nullptr, -1},
        {-1, {}, "a b c d", "Aucun morceau sélectionné", -1, "a", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.order) + " left, news " + c.news);
        EmptyAutomixList();
        for (const char *name : {"a", "b", "c", "d"})
            AddToAutomix(files[name]);
        RefreshAutomixView();
        if (c.start >= 0) {
            StartAutomixAt(c.start);
            RunTurns(200ms);  // the view marks it
        }
        ChooseLibraryRows({0, 1});
        test::Focus(ids::AutomixList);
        tk::ListSelect(ids::AutomixList, -1);
        ChooseAutomixRows(c.chosen);
        {
            Hearing hearing;
            PressInFocus(Qt::Key_Delete);  // any box would fail the test: none is scripted
            EXPECT_EQ(heard, QStringList{QString::fromUtf8(c.news)});
        }
        QStringList expected;
        for (const QString &name : QString::fromLatin1(c.order).split(' ', Qt::SkipEmptyParts))
            expected << QStringLiteral("del-%1.wav").arg(name);
        EXPECT_EQ(AutomixTitles(), expected);
        EXPECT_EQ(tk::ListSelectedIndex(ids::AutomixList), c.selected);
        EXPECT_EQ(RowPaths().toStringList(), libraryPaths) << "the library lost rows";
        EXPECT_EQ(tk::ListSelectedRows(ids::LibraryList), (std::vector<int>{0, 1}));
        const QString now = c.start >= 0 ? QStringLiteral("En cours : del-%1.wav").arg(QChar('a' + c.start))
                                         : QStringLiteral("Aucune lecture");
        const QString next =
            c.next ? QStringLiteral(". Ensuite : del-%1.wav").arg(QLatin1String(c.next)) : QStringLiteral(". Aucun morceau ensuite");
        EXPECT_TRUE(SpeakNowAndNext().startsWith(now + next)) << SpeakNowAndNext().toStdString();
        RunTurns(200ms);
        EXPECT_EQ(MarkedRow(), c.marked);
        DispatchCommand(Command::Stop);
    }

    // Delete in the library keeps its question and its meaning.
    EmptyAutomixList();
    AddToAutomix(files["a"]);
    RefreshAutomixView();
    ChooseLibraryRows({0, 1});
    test::Focus(ids::LibraryList);
    boxes.deletion(QStringLiteral("Bibliothèque"), QStringLiteral("Supprimer les morceaux sélectionnés ?"), false);
    PressInFocus(Qt::Key_Delete);
    EXPECT_TRUE(boxes.responder().script.empty()) << "Delete in the library did not ask";
    EXPECT_EQ(RowPaths().toStringList(), libraryPaths);
    EXPECT_EQ(AutomixTitles(), QStringList{QStringLiteral("del-a.wav")});
}

// "Vider la liste Auto-Mix" asks first, "Non" focused, when there is more than one entry to lose.
TEST_F(AutomixTest, EmptyingTheListAsksFirstWhenItHoldsMoreThanOneEntry) {
    const QString q = MakeSignal(QStringLiteral("e.wav"), QStringLiteral("0.2"), QStringLiteral("0"), 8);
    ImportTracks({q});
    const struct {
        int entries;
        std::optional<bool> answer;  // none: no question
        int left;
    } cases[] = {{0, std::nullopt, 0}, {1, std::nullopt, 0}, {2, false, 2}, {3, false, 3}, {3, true, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.entries << " entries");
        EmptyAutomixList();
        for (int i = 0; i < c.entries; ++i)
            AddToAutomix(q);
        RefreshAutomixView();
        if (c.answer)
            boxes.deletion(kAutomix, kClearQuestion, *c.answer);
        Hearing hearing;
        DispatchControl(ids::ClearAutomixButton, tk::ControlClick);
        EXPECT_TRUE(boxes.responder().script.empty()) << "no question";
        EXPECT_EQ(AutomixEntries().size(), c.left);
        EXPECT_EQ(tk::ListCount(ids::AutomixList), c.left);
        EXPECT_EQ(heard, c.left ? QStringList() : QStringList{QStringLiteral("Liste Auto-Mix vidée")});
    }
}

// The entry on air reads "en cours" first, wherever it goes, and no other; the user keeps the
// rows they were on when only the mark moves.
TEST_F(AutomixTest, TheEntryOnAirReadsEnCoursFirst) {
    std::map<QString, QString> files;
    QStringList all;
    for (const char *name : {"a", "b", "c"}) {
        files[name] = MakeSignal(QStringLiteral("air-%1.wav").arg(name), QStringLiteral("0.2"), QStringLiteral("0"), 8);
        all << files[name];
    }
    const QString other = MakeSignal(QStringLiteral("air-other.wav"), QStringLiteral("0.2"), QStringLiteral("0"), 8);
    all << other;
    ImportTracks(all);
    for (const char *name : {"a", "b", "c"})
        AddRowToAutomix(LibraryRow(files[name]));
    const struct {
        const char *step;
        int marked;
        int selected;
    } steps[] = {
        {"start 1", 1, 1},         {"select 0", 1, 0},   {"Ctrl+Enter", 2, 2}, {"pause", 2, 2},
        {"cut 2, paste on 0", 0, 0}, {"select 1 and 2", 0, 2},  {"advance", 1, 2},   {"Escape", -1, 2},
        {"start 0", 0, 0},         {"Enter", -1, 0},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        const QString step = QString::fromLatin1(s.step);
        if (step.startsWith("start")) {
            StartAutomixAt(step.back().digitValue());
        } else if (step == "select 1 and 2") {
            tk::ListSelect(ids::AutomixList, 2);
            ChooseAutomixRows({1, 2});
        } else if (step.startsWith("select")) {
            tk::ListSelect(ids::AutomixList, step.back().digitValue());
        } else if (step == "Ctrl+Enter") {
            DispatchCommand(Command::CrossfadeNext);
        } else if (step == "pause") {
            DispatchCommand(Command::PauseMain);
        } else if (step.startsWith("cut")) {
            DispatchCommand(Command::PauseMain);  // plays on
            tk::ListSelect(ids::AutomixList, 2);
            DispatchCommand(Command::TakeAutomixEntry);
            tk::ListSelect(ids::AutomixList, 0);
            DispatchCommand(Command::PutAutomixEntry);
        } else if (step == "advance") {
            const uint32_t before = player().main.channel;
            ASSERT_TRUE(RunTurnsUntil([&] { return player().main.channel != before; }, 10000ms));
        } else if (step == "Escape") {
            DispatchCommand(Command::Stop);
        } else if (step == "Enter") {
            SelectLibraryTrack(other);
            DispatchCommand(Command::Play);
        }
        RunTurns(200ms);
        EXPECT_EQ(MarkedRow(), s.marked);
        EXPECT_EQ(tk::ListSelectedIndex(ids::AutomixList), s.selected);
        if (step == "advance" || step == "Escape") {
            EXPECT_EQ(tk::ListSelectedRows(ids::AutomixList), (std::vector<int>{1, 2}));
        }
    }
    EXPECT_EQ(AutomixTitles(), (QStringList{QStringLiteral("air-c.wav"), QStringLiteral("air-a.wav"),
                                            QStringLiteral("air-b.wav")}));
    DispatchCommand(Command::Stop);
}

// Ctrl+X says what it took; Ctrl+Shift+V where it put it: before the entry that now follows.
TEST_F(AutomixTest, CutAndPasteSayWhatTheyDid) {
    std::map<QString, QString> files;
    for (const char *name : {"a", "b", "c"})
        files[name] = MakeSignal(QStringLiteral("say-%1.wav").arg(name), QStringLiteral("0.2"), QStringLiteral("0"), 8);
    ImportTracks({files["a"], files["b"], files["c"]});
    const struct {
        int cut, paste;  // -1: no Ctrl+X
        const char *order;
        QStringList heard;
    } cases[] = {
        {0, 2, "b a c", {QStringLiteral("Coupé : say-a.wav"), QStringLiteral("Collé avant : say-c.wav")}},
        {2, 0, "c a b", {QStringLiteral("Coupé : say-c.wav"), QStringLiteral("Collé avant : say-a.wav")}},
        {2, 2, "a b c", {QStringLiteral("Coupé : say-c.wav"), QStringLiteral("Collé en fin de liste : say-c.wav")}},
        {-1, 1, "a b c", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.order);
        EmptyAutomixList();
        CancelAutomixMove();
        for (const char *name : {"a", "b", "c"})
            AddToAutomix(files[name]);
        RefreshAutomixView();
        Hearing hearing;
        if (c.cut >= 0) {
            tk::ListSelect(ids::AutomixList, c.cut);
            DispatchCommand(Command::TakeAutomixEntry);
        }
        tk::ListSelect(ids::AutomixList, c.paste);
        DispatchCommand(Command::PutAutomixEntry);
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(AutomixTitles().join(' '), QStringLiteral("say-") + QString::fromLatin1(c.order).replace(' ', ".wav say-") + ".wav");
    }
}

// The orders of the cut, paste and add commands, which hang on the list cursor. Steps:
// "add a b" adds library rows one call each; "ctrl+j a b" selects them and adds them in
// one command; "sel N", "cut", "paste", "start N" (Shift+Enter), "next" (Ctrl+Enter),
// "play N" (double click), "escape", "clear".
TEST_F(AutomixTest, CutPasteAndAddFollowTheListCursor) {
    std::map<QString, QString> files;
    QStringList all;
    for (const char *name : {"a", "b", "c", "d", "e", "x", "y"}) {
        files[name] = MakeRamp(QStringLiteral("%1.wav").arg(name), 0.1, 20);
        all << files[name];
    }
    ImportTracks(all);
    struct Case {
        const char *steps;
        const char *order;
        int selected;
    } cases[] = {
        {"clear ctrl+j b d", "b d", -1},
        {"add a b c d e start 2 ctrl+j x y", "a b c x d e y", -1},
        {"add a b c ctrl+j x", "a b c x", -1},
        {"add a b c d sel 1 cut ctrl+j x", "a b x c d", -1},
        {"add a b c d start 0 next ctrl+j x", "a b x c d", -1},
        {"add a b c d play 3 ctrl+j x", "a b c d x", -1},
        {"add a b c d play 1 add x", "a b x c d", -1},
        {"add a b c d sel 1 cut sel 3 paste", "a c b d", 2},
        {"add a b c d sel 3 cut sel 1 paste", "a d b c", 1},
        {"add a b c d sel 1 cut sel 1 paste", "a b c d", 1},
        {"add a b c sel 2 cut sel 2 paste", "a b c", 2},
        {"add a b a c sel 2 cut sel 3 paste", "b a a c", 2},
        {"add a b c sel 0 cut escape sel 2 paste", "a b c", 2},
        {"add a b c sel 1 cut clear add a c sel 0 paste add b sel 0 paste", "a c b", 0},
        {"add a b c d start 0 next next sel 0 cut sel 3 paste", "b c a d", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.steps);
        EmptyAutomixList();
        CancelAutomixMove();
        const QStringList steps = QString::fromLatin1(c.steps).split(' ');
        for (int i = 0; i < steps.size(); ++i) {
            const QString &s = steps[i];
            auto number = [&] { return steps[++i].toInt(); };
            if (s == "add" || s == "ctrl+j") {
                std::vector<int> rows;
                while (i + 1 < steps.size() && files.count(steps[i + 1]))
                    rows.push_back(LibraryRow(files[steps[++i]]));
                if (s == "add") {
                    for (int row : rows)
                        AddRowToAutomix(row);
                } else {
                    ChooseLibraryRows(rows);
                    DispatchCommand(Command::AddToAutomix);
                }
            } else if (s == "sel") {
                tk::ListSelect(ids::AutomixList, number());
            } else if (s == "cut") {
                DispatchCommand(Command::TakeAutomixEntry);
            } else if (s == "paste") {
                DispatchCommand(Command::PutAutomixEntry);
            } else if (s == "start") {
                StartAutomixAt(number());
            } else if (s == "next") {
                DispatchCommand(Command::CrossfadeNext);
            } else if (s == "play") {
                tk::ListSelect(ids::AutomixList, number());
                DispatchControl(ids::AutomixList, tk::ControlDoubleClick);
            } else if (s == "escape") {
                DispatchCommand(Command::Stop);
            } else if (s == "clear") {
                if (AutomixEntries().size() > 1)
                    boxes.deletion(kAutomix, kClearQuestion, true);
                DispatchControl(ids::ClearAutomixButton, tk::ControlClick);
            } else {
                FAIL() << "unknown step " << s.toStdString();
            }
        }
        QStringList expected;
        for (const QString &name : QString::fromLatin1(c.order).split(' '))
            expected << name + QStringLiteral(".wav");
        EXPECT_EQ(AutomixTitles(), expected);
        if (c.selected >= 0) {
            EXPECT_EQ(tk::ListSelectedIndex(ids::AutomixList), c.selected);
        }
    }
}

}  // namespace
