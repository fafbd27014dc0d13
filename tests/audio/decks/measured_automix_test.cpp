// The automix on measured tracks, heard on the capture backend: handovers on the sound
// rather than on the file ("Sauter les silences"), cold starts at full level, and every
// track brought to the same loudness ("Volume égalisé").
#include "deck_fixture.h"

#include "analysis/track_meter.h"
#include "analysis/track_measures.h"
#include "audio/automix.h"
#include "audio/player_state.h"
#include "audio/track_marks.h"
#include "toolkit/controls.h"
#include "ui/decks/automix_choices.h"
#include "ui/decks/automix_commands.h"
#include "ui/decks/speaking_keys.h"
#include "ui/shell/commands.h"
#include "ui/shell/dispatch.h"
#include "ui/shell/ids.h"
#include "main_window_fixture.h"

#include <cmath>

using namespace decks;
using namespace std::chrono_literals;

namespace {

constexpr double kTone = 0.3;

// A 1 kHz tone at `level` on one channel between `from` and `to` seconds, silence around it.
QString MakeTone(const QString &name, bool left, double level, double from, double to, double seconds) {
    const QString tone = QStringLiteral("if(between(t\\,%1\\,%2)\\,%3*sin(2*PI*1000*t)\\,0)").arg(from).arg(to).arg(level);
    const QString none = QStringLiteral("0");
    return MakeSignal(name, left ? tone : none, left ? none : tone, seconds);
}

// The loudest sample of a channel over [from, from + frames).
float PeakOf(const Capture &c, int channel, int64_t from, int64_t frames) {
    float peak = 0;
    for (int64_t f = std::max<int64_t>(from, 0); f < std::min(from + frames, c.frames()); ++f)
        peak = std::max(peak, std::fabs(channel ? c.right(f) : c.left(f)));
    return peak;
}

// The longest run of frames where neither channel sounds, in [from, to).
int64_t LongestSilence(const Capture &c, int64_t from, int64_t to) {
    int64_t longest = 0, run = 0;
    for (int64_t f = from; f < std::min(to, c.frames()); ++f) {
        run = std::fabs(c.left(f)) < 1e-3f && std::fabs(c.right(f)) < 1e-3f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

class MeasuredAutomixTest : public DeckTest {
protected:
    void SetUp() override {
        DeckTest::SetUp();
        analysis::StartTrackMeasures(2);
    }
    void TearDown() override {
        analysis::StopTrackMeasures();
        automixChoices() = {};
        ResetDecks();
    }

    // Imported, queued, and measured (each entry is measured first, in the background).
    void QueueMeasured(const QStringList &paths) {
        ImportTracks(paths);
        for (const QString &p : paths)
            AddRowToAutomix(LibraryRow(p));
        ASSERT_TRUE(RunTurnsUntil(
            [&] {
                for (const QString &p : paths)
                    if (!TrackMarksOf(p))
                        return false;
                return true;
            },
            60000ms))
            << "the entries were not measured";
    }

    void StartFirst() {
        tk::ListSelect(ids::AutomixList, 0);
        test::Focus(ids::AutomixList);
        DispatchCommand(Command::StartAutomix);
    }

    // Turns until the second entry is on air and has played `after` more.
    void PlayIntoSecond(std::chrono::milliseconds after) {
        const uint32_t first = player().main.channel;
        ASSERT_NE(first, 0u);
        ASSERT_TRUE(RunTurnsUntil([&] { return player().main.channel && player().main.channel != first; }, 40000ms))
            << "no handover";
        RunTurns(after);
    }
};

// A: sound on the left from 3 s to 13 s of 21 s; B: cold, on the right from 2 s to 12 s.
TEST_F(MeasuredAutomixTest, SkippingSilencesHandsOverSixSecondsBeforeTheEndOfSoundWithNoDeadAir) {
    const QString a = MakeTone(QStringLiteral("quiet_edges_a.wav"), true, kTone, 3, 13, 21);
    const QString b = MakeTone(QStringLiteral("quiet_edges_b.wav"), false, kTone, 2, 12, 16);
    QueueMeasured({a, b});
    const TrackMarks ma = *TrackMarksOf(a), mb = *TrackMarksOf(b);
    EXPECT_NEAR(ma.soundStart, 3.0, 0.02);
    EXPECT_NEAR(ma.soundEnd, 13.0, 0.02);
    EXPECT_NEAR(mb.soundStart, 2.0, 0.02);
    EXPECT_TRUE(mb.coldStart);

    const struct {
        bool skip;
        // From A's first sound to B's, seconds.
        double gap;
    } cases[] = {
        // 6 s before A's end of sound, B from its own first sound.
        {true, ma.soundEnd - 6.0 - ma.soundStart},
        // As before the measures: 6 s before the end of the file, B from its start (2 s of silence).
        {false, 21.0 - 6.0 - 3.0 + 2.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.skip ? "skipping silences" : "not skipping");
        ResetDecks();
        ImportTracks({a, b});
        AddRowToAutomix(LibraryRow(a));
        AddRowToAutomix(LibraryRow(b));
        automixChoices().skipSilences = c.skip;
        const int64_t from = Captured(kMainDevice).frames();
        StartFirst();
        PlayIntoSecond(c.skip ? 3000ms : 4000ms);
        const Capture cap = Captured(kMainDevice);
        const int64_t sa = cap.find(from, [](float l, float) { return std::fabs(l) > 0.01f; });
        const int64_t sb = cap.find(from, [](float, float r) { return std::fabs(r) > 0.01f; });
        ASSERT_GE(sa, 0);
        ASSERT_GE(sb, 0);
        const int64_t expected = sa + int64_t(std::llround(c.gap * kRate));
        EXPECT_NEAR(double(sb - expected) / kRate, 0.0, 0.020) << "B's first sound against its handover";
        if (!c.skip)
            continue;
        // A cold start is at its full level at once, while A falls over 1.5 s.
        EXPECT_GT(PeakOf(cap, 1, sb + kRate / 20, kRate / 100), kTone * 0.98);
        EXPECT_GT(PeakOf(cap, 0, sb + kRate / 2, kRate / 100), kTone * 0.5);
        EXPECT_LT(PeakOf(cap, 0, sb + kRate * 3 / 2 + kRate / 50, kRate / 20), 0.01f);
        // A plays from its first sound, and nothing between the two is silent for 100 ms.
        const int64_t started = cap.find(from, [](float l, float r) { return l != 0 || r != 0; });
        EXPECT_NEAR(double(sa - started) / kRate, 0.0, 0.05);
        EXPECT_LT(LongestSilence(cap, sa, sb + 2 * kRate), kRate / 10);
    }
}

// A track that fades out lets the next come in under its own fade, not faded down over 1.5 s.
TEST_F(MeasuredAutomixTest, ATrackThatFadesOutKeepsItsFadeUnderTheNext) {
    const QString a = MakeSignal(QStringLiteral("fading_a.wav"),
                                 QStringLiteral("min(1\\,max(0\\,(18-t)/8))*%1*sin(2*PI*1000*t)").arg(kTone),
                                 QStringLiteral("0"), 20);
    const QString b = MakeTone(QStringLiteral("fading_b.wav"), false, kTone, 0, 10, 10);
    QueueMeasured({a, b});
    ASSERT_TRUE(TrackMarksOf(a)->fadesOut);
    automixChoices().skipSilences = true;
    const int64_t from = Captured(kMainDevice).frames();
    StartFirst();
    PlayIntoSecond(3000ms);
    const Capture cap = Captured(kMainDevice);
    const int64_t sb = cap.find(from, [](float, float r) { return std::fabs(r) > 0.01f; });
    ASSERT_GE(sb, 0);
    const int64_t sa = cap.find(from, [](float l, float) { return std::fabs(l) > 0.001f; });
    const double handoverAt = double(sb - sa) / kRate;
    EXPECT_NEAR(handoverAt, TrackMarksOf(a)->soundEnd - 6.0, 0.02);
    // 2 s after the handover A is still its own fade: (18 - t) / 8 of its level, not silence.
    const double t = handoverAt + 2.0;
    const float expected = float(kTone * std::clamp((18.0 - t) / 8.0, 0.0, 1.0));
    EXPECT_NEAR(PeakOf(cap, 0, sb + 2 * kRate, kRate / 50), expected, 0.02);
}

// Two tones 12 dB apart reach the output within 1 LU of each other, no sample over −1 dBTP.
TEST_F(MeasuredAutomixTest, LevelledLoudnessBringsTwoTracksTwelveDecibelsApartTogether) {
    const QString loud = MakeTone(QStringLiteral("level_loud.wav"), true, 0.4, 0, 10, 10);
    const QString quiet = MakeTone(QStringLiteral("level_quiet.wav"), false, 0.1, 0, 10, 10);
    QueueMeasured({loud, quiet});
    EXPECT_NEAR(TrackMarksOf(loud)->loudness - TrackMarksOf(quiet)->loudness, 12.0, 0.2);
    automixChoices().levelLoudness = true;
    const int64_t from = Captured(kMainDevice).frames();
    StartFirst();
    PlayIntoSecond(3500ms);
    const Capture cap = Captured(kMainDevice);
    const int64_t sa = cap.find(from, [](float l, float) { return std::fabs(l) > 0.001f; });
    const int64_t sb = cap.find(from, [](float, float r) { return std::fabs(r) > 0.001f; });
    ASSERT_GE(sa, 0);
    ASSERT_GE(sb, 0);
    // Two seconds of each alone: A before the handover, B once A has faded.
    const auto loudnessOf = [&](int64_t start) {
        std::vector<float> part(cap.samples.begin() + start * 2, cap.samples.begin() + (start + 2 * kRate) * 2);
        return analysis::MeasureFrames(part);
    };
    const std::optional<TrackMarks> heardA = loudnessOf(sa + kRate / 2);
    const std::optional<TrackMarks> heardB = loudnessOf(sb + 3 * kRate / 2 + kRate / 10);
    ASSERT_TRUE(heardA && heardB);
    EXPECT_NEAR(heardA->loudness, heardB->loudness, 1.0);
    EXPECT_NEAR(heardA->loudness, -18.0, 1.0);
    float peak = 0;
    for (int64_t f = from; f < cap.frames(); ++f)
        peak = std::max({peak, std::fabs(cap.left(f)), std::fabs(cap.right(f))});
    EXPECT_LE(20 * std::log10(peak), -1.0);
}

}  // namespace

namespace {

// F5 says how the next entry comes in once it is measured, and the end warning counts to
// the handover that comes 6 s before the end of sound, not of the file.
TEST_F(MeasuredAutomixTest, F5SaysHowTheNextComesInAndTheHandoverCountsFromTheEndOfSound) {
    const QString a = MakeTone(QStringLiteral("quiet_edges_a.wav"), true, kTone, 3, 13, 21);
    const QString cold = MakeTone(QStringLiteral("quiet_edges_b.wav"), false, kTone, 2, 12, 16);
    const QString rising = MakeSignal(QStringLiteral("rising.wav"), QStringLiteral("0"),
                                      QStringLiteral("min(1\\,t/4)*%1*sin(2*PI*1000*t)").arg(kTone), 12);
    const struct {
        QString next;
        bool skip;
        const char *said;  // how F5 ends; none: it says nothing of how
        double handover;   // the main player's remaining time at the handover
    } cases[] = {
        {cold, true, ", départ franc", 6.0 + (21.0 - 13.0)},
        {rising, true, ", en fondu", 6.0 + (21.0 - 13.0)},
        // As before the measures: nothing said of it, 6 s before the end of the file.
        {cold, false, nullptr, 6.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.said ? c.said : "nothing said");
        ResetDecks();
        QueueMeasured({a, c.next});
        automixChoices().skipSilences = c.skip;
        StartFirst();
        RunTurns(400ms);
        const QString said = SpeakNowAndNext();
        if (c.said)
            EXPECT_TRUE(said.endsWith(QString::fromUtf8(c.said))) << said.toStdString();
        else
            EXPECT_FALSE(said.contains(QStringLiteral("départ")) || said.contains(QStringLiteral("fondu")))
                << said.toStdString();
        ASSERT_TRUE(AutomixHandoverSeconds().has_value());
        EXPECT_NEAR(*AutomixHandoverSeconds(), c.handover, 0.02);
    }
}

// The library is measured in the background: a new import joins, and a restart of the
// workers goes on from what the library holds.
TEST_F(MeasuredAutomixTest, TheLibraryIsMeasuredInTheBackgroundAndANewImportJoinsIt) {
    QStringList files;
    for (int i = 0; i < 5; ++i)
        files << MakeTone(QStringLiteral("library_%1.wav").arg(i), i % 2, 0.1 + 0.05 * i, 0.5, 2.5, 3);
    const auto allMeasured = [] {
        const analysis::MeasureProgress p = analysis::TrackMeasureProgress();
        return p.tracks > 0 && p.measured == p.tracks;
    };
    ImportTracks(files.mid(0, 3));
    ASSERT_TRUE(RunTurnsUntil(allMeasured, 60000ms));
    const analysis::MeasureProgress done = analysis::TrackMeasureProgress();
    EXPECT_EQ(SpeakMeasureProgress(),
              QStringLiteral("Analyse : %1 morceaux sur %1").arg(FrenchCount(done.tracks)));
    for (const QString &f : files.mid(0, 3))
        EXPECT_TRUE(TrackMarksOf(f).has_value()) << f.toStdString();

    ImportTracks({files[3]});
    EXPECT_EQ(analysis::TrackMeasureProgress().tracks, done.tracks + 1);
    ASSERT_TRUE(RunTurnsUntil(allMeasured, 60000ms)) << "a new import is not measured";
    EXPECT_TRUE(TrackMarksOf(files[3]).has_value());

    analysis::StopTrackMeasures();
    ImportTracks({files[4]});
    RunTurns(1000ms);
    EXPECT_FALSE(TrackMarksOf(files[4]).has_value());
    analysis::StartTrackMeasures(2);
    ASSERT_TRUE(RunTurnsUntil(allMeasured, 60000ms)) << "not resumed";
    EXPECT_NEAR(TrackMarksOf(files[4])->soundStart, 0.5, 0.02);
    EXPECT_NEAR(TrackMarksOf(files[4])->soundEnd, 2.5, 0.02);
}

TEST(FrenchCount, GroupsThousandsAsTheyAreRead) {
    const struct {
        int n;
        const char *text;
    } cases[] = {{0, "0"}, {999, "999"}, {1200, "1 200"}, {20000, "20 000"}, {1234567, "1 234 567"}};
    for (const auto &c : cases)
        EXPECT_EQ(FrenchCount(c.n), QString::fromUtf8(c.text));
}

}  // namespace
