// The decks on a real sound server: a private PulseAudio with null sinks Carte_A and
// Carte_B (scripts/test-env/pulse.sh), more loaded and unloaded at run time; each sink's
// monitor is recorded with parec to prove which card sounded. One process, the player
// built once; each test leaves the decks still.
#include "deck_fixture.h"
#include "pulse_sinks.h"

#include "audio/audio_api.h"
#include "audio/automix.h"
#include "audio/deck.h"
#include "audio/player_state.h"
#include "radio/radio_player.h"
#include "radio/radio_state.h"
#include "toolkit/announce.h"
#include "main_window_fixture.h"
#include "toolkit/controls.h"
#include "toolkit/events.h"
#include "ui/shell/commands.h"
#include "ui/shell/dispatch.h"
#include "ui/shell/ids.h"

#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <cmath>
#include <thread>

using namespace decks;
using namespace std::chrono_literals;
using engine_test::Recorder;
using engine_test::RuntimeSink;

namespace {

// Left channel within a 16-bit sink's step of `level`.
std::size_t FramesAt(const Recorder &r, float level) {
    const std::vector<float> s = r.samples();
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); i += 2)
        count += std::fabs(s[i] - level) < 1e-3f;
    return count;
}

// What the player announces while one lives.
QStringList heard;
struct Hearing {
    Hearing() {
        heard.clear();
        tk::SetAnnouncementWitness([](const QString &text) { heard << text; });
    }
    ~Hearing() { tk::SetAnnouncementWitness(nullptr); }
};

QString Shown(int selector) {
    const int row = tk::ListSelectedIndex(selector);
    return row < 0 ? QString() : tk::ListText(selector, row);
}

bool Lists(int selector, const QString &name) {
    return test::RowOf(selector, name) >= 0;
}

void Choose(int selector, const QString &name) {
    ASSERT_TRUE(RunTurnsUntil([&] { return Lists(selector, name); }, 3500ms)) << name.toStdString() << " never listed";
    tk::ListSelect(selector, test::RowOf(selector, name));
    DispatchControl(selector, tk::ControlClick);
}

std::string DefaultSink() {
    std::string out;
    if (FILE *p = popen("pactl get-default-sink", "r")) {
        char buf[128] = {};
        if (std::fgets(buf, sizeof buf, p))
            out = buf;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

class PulseDecks : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(qEnvironmentVariableIsSet("PULSE_SERVER")) << "run through scripts/test-env/pulse.sh";
        StartEngine(QString());
        BuildWindow(DeviceNamed(QStringLiteral("Carte_A")), DeviceNamed(QStringLiteral("Carte_B")));
    }
    void SetUp() override {
        ASSERT_GT(player().main.device, 0);
        ASSERT_GT(player().cue.device, 0);
        ResetDecks();
        a = MakeRamp(QStringLiteral("a.wav"), 0.5, 60);
        b = MakeSignal(QStringLiteral("b.wav"), QStringLiteral("0.25"), QStringLiteral("0.25"), 60);
        ImportTracks({a, b});
    }
    void TearDown() override {
        Choose(ids::MainOutputSelector, QStringLiteral("Carte_A"));
        Choose(ids::CueOutputSelector, QStringLiteral("Carte_B"));
        ResetDecks();
    }
    std::filesystem::path File(const char *name) const { return (dir.path() + '/' + name).toStdString(); }
    void Start(Command command, const QString &path) {
        SelectLibraryTrack(path);
        DispatchCommand(command);
    }
    // A card back under its name: its deck shows it, and uses it from the next start.
    void ExpectCardTakenBack(int selector, const char *card, Command startCommand, const QString &track, float level) {
        const QString name = QString::fromLatin1(card);
        ASSERT_TRUE(RunTurnsUntil([&] { return Shown(selector) == name; }, 3500ms)) << card << " not shown again";
        EXPECT_EQ(selector == ids::MainOutputSelector ? player().main.device : player().cue.device, DeviceNamed(name));
        Recorder back(name.toLower().remove('_').toStdString(), File("back.raw"));
        RunTurns(300ms);
        Start(startCommand, track);
        RunTurns(800ms);
        back.stop();
        EXPECT_GT(FramesAt(back, level), 11025u) << "the next start plays on " << card;
    }
    QTemporaryDir dir;
    QString a, b;
    test::DialogScript boxes;
};

TEST_F(PulseDecks, EachDeckIsHeardOnItsOwnCardOnly) {
    Recorder onA("cartea", File("a.raw")), onB("carteb", File("b.raw"));
    RunTurns(300ms);
    Start(Command::Play, a);
    Start(Command::Cue, b);
    RunTurns(1200ms);
    onA.stop();
    onB.stop();
    EXPECT_GT(FramesAt(onA, 0.5f), 22050u);
    EXPECT_EQ(FramesAt(onA, 0.25f), 0u) << "the pre-listen reached the main card";
    EXPECT_GT(FramesAt(onB, 0.25f), 22050u);
    EXPECT_EQ(FramesAt(onB, 0.5f), 0u) << "the main track reached the cue card";
}

TEST_F(PulseDecks, ThePreListenStopsWhenItsCardGoesAndReachesNoOtherCard) {
    RuntimeSink headphones("cartec", "Carte_C");
    ASSERT_TRUE(headphones.loaded());
    Choose(ids::CueOutputSelector, QStringLiteral("Carte_C"));
    Recorder onA("cartea", File("a.raw")), onB("carteb", File("b.raw")), onC("cartec", File("c.raw"));
    RunTurns(300ms);
    Start(Command::Play, a);
    Start(Command::Cue, b);
    RunTurns(1000ms);
    ASSERT_TRUE(headphones.unload());
    ASSERT_TRUE(RunTurnsUntil([] { return Shown(ids::CueOutputSelector).isEmpty(); }, 3500ms))
        << "the cue selector still shows " << Shown(ids::CueOutputSelector).toStdString();
    // The device walk and the sound server's notice that the card is gone come apart: SDL
    // marks the card lost when its write fails, which a loaded machine can put off by a
    // block or more; the engine stops the card's streams at its next look (every 50 ms).
    // Nothing reaches another card meanwhile: the recordings below check it.
    EXPECT_TRUE(RunTurnsUntil(
        [] { return audio().ChannelIsActive(player().cue.channel) != uint32_t(AUDIO_ACTIVE_PLAYING); }, 8000ms));
    // Ctrl+P while the card is away plays nowhere.
    Start(Command::Cue, b);
    Start(Command::Cue, b);
    RunTurns(1000ms);
    onA.stop();
    onB.stop();
    onC.stop();
    EXPECT_GT(FramesAt(onC, 0.25f), 22050u) << "the pre-listen played on its card";
    EXPECT_EQ(FramesAt(onA, 0.25f) + FramesAt(onA, 0.75f), 0u) << "the pre-listen reached the main card";
    EXPECT_EQ(FramesAt(onB, 0.25f), 0u) << "the pre-listen reached another card";
    const std::vector<float> main = onA.samples();
    ASSERT_GT(main.size(), 2u);
    EXPECT_NEAR(main[main.size() - 2], 0.5f, 1e-3f) << "the main player went on meanwhile";

    headphones.load("Carte_C");
    ExpectCardTakenBack(ids::CueOutputSelector, "Carte_C", Command::Cue, b, 0.25f);

    // Gone again while it plays, then another card chosen: the pre-listen stays stopped.
    ASSERT_TRUE(headphones.unload());
    ASSERT_TRUE(RunTurnsUntil([] { return Shown(ids::CueOutputSelector).isEmpty(); }, 3500ms));
    Recorder other("carteb", File("other.raw"));
    RunTurns(300ms);
    Choose(ids::CueOutputSelector, QStringLiteral("Carte_B"));
    RunTurns(800ms);
    other.stop();
    EXPECT_EQ(FramesAt(other, 0.25f), 0u) << "the pre-listen came back on the card chosen next";
}

// Unplugged and plugged back before the next device check: SDL still held the card that
// went away when the new one arrived, and numbered the newcomer "Carte_C (2)".
TEST_F(PulseDecks, ACardBackBeforeTheNextCheckKeepsItsNameAndItsDeck) {
    RuntimeSink headphones("cartec", "Carte_C");
    ASSERT_TRUE(headphones.loaded());
    Choose(ids::CueOutputSelector, QStringLiteral("Carte_C"));
    Start(Command::Cue, b);
    RunTurns(500ms);
    ASSERT_TRUE(headphones.unload());
    headphones.load("Carte_C");  // no turn meanwhile, so no walk
    ExpectCardTakenBack(ids::CueOutputSelector, "Carte_C", Command::Cue, b, 0.25f);
    EXPECT_FALSE(Lists(ids::CueOutputSelector, QStringLiteral("Carte_C (2)")));
    EXPECT_FALSE(Lists(ids::MainOutputSelector, QStringLiteral("Carte_C (2)")));
}

TEST_F(PulseDecks, TheMainPlayerGoesOnOnTheDefaultOutputWhenItsCardGoes) {
    RuntimeSink speakers("carted", "Carte_D");
    ASSERT_TRUE(speakers.loaded());
    Choose(ids::MainOutputSelector, QStringLiteral("Carte_D"));
    const std::string fallback = DefaultSink();
    ASSERT_NE(fallback, "carted");
    Recorder onDefault(fallback, File("default.raw"));
    RunTurns(300ms);
    Start(Command::Play, a);
    RunTurns(1500ms);
    const uint32_t before = player().main.channel;
    const double reached = audio().ChannelBytes2Seconds(before, audio().ChannelGetPosition(before, AUDIO_POS_BYTE));
    ASSERT_TRUE(speakers.unload());
    ASSERT_TRUE(RunTurnsUntil([&] { return player().main.channel != before; }, 3000ms)) << "the main player stayed";
    RunTurns(1000ms);
    onDefault.stop();
    const std::vector<float> s = onDefault.samples();
    std::size_t first = s.size();
    for (std::size_t i = 0; i < s.size(); i += 2)
        if (std::fabs(s[i] - 0.5f) < 1e-3f) {
            first = i;
            break;
        }
    ASSERT_LT(first, s.size()) << "nothing on the default output";
    const double resumed = kRampSpan * s[first + 1] / s[first];
    EXPECT_GT(resumed, reached) << "it went on, not from the start";
    EXPECT_LT(resumed, reached + 0.6) << "from where it was";
    EXPECT_NEAR(s[s.size() - 2], 0.5f, 1e-3f) << "and plays on";
    ASSERT_TRUE(RunTurnsUntil([] { return player().main.device == -1; }, 3500ms));
    EXPECT_EQ(Shown(ids::MainOutputSelector), QStringLiteral("Sortie par défaut"));

    speakers.load("Carte_D");
    ExpectCardTakenBack(ids::MainOutputSelector, "Carte_D", Command::Play, a, 0.5f);
}

// The sound server killed for 2, 5 and 10 s while the automix plays: both announcements,
// the main track heard again on its card within 2 s of the server's return, on from where
// it was, and the handover to the next entry on time, at 6 s before the track's end.
TEST_F(PulseDecks, TheAutomixGoesOnWhenTheSoundServerComesBack) {
    const QString first = MakeRamp(QStringLiteral("first.wav"), 0.5, 12);
    const QString second = MakeSignal(QStringLiteral("second.wav"), QStringLiteral("0.25"), QStringLiteral("0.25"), 12);
    const auto rampSeconds = [](const std::vector<float> &s, std::size_t frame) {
        return kRampSpan * s[2 * frame + 1] / s[2 * frame];
    };
    for (const int away : {2, 5, 10}) {
        SCOPED_TRACE("away " + std::to_string(away) + " s");
        ResetDecks();
        Hearing hearing;
        AddToAutomix(first);
        AddToAutomix(second);
        ASSERT_EQ(StartAutomixEntry(0).result, EntryStart::Started);
        const uint32_t channel = player().main.channel;
        const auto reached = [&] { return audio().ChannelBytes2Seconds(channel, audio().ChannelGetPosition(channel, AUDIO_POS_BYTE)); };
        ASSERT_TRUE(RunTurnsUntil([&] { return reached() > 1.5; }, 4000ms));
        std::atomic<bool> restarted{false};
        std::thread restart([&] {
            engine_test::shell(std::string(PULSE_ENV_SCRIPT) + " restart " + std::to_string(away));
            restarted = true;
        });
        EXPECT_TRUE(RunTurnsUntil([] { return heard.contains(QStringLiteral("Serveur de son perdu")); }, 3000ms));
        RunTurns(500ms);
        const double stood = reached();
        // Where the track stands while the engine still looks for the server: once it is back
        // the track plays on at once, before the script that restarted the server returns.
        double away_at = stood;
        ASSERT_TRUE(RunTurnsUntil([&] {
            if (AudioServerState().away)
                away_at = reached();
            return restarted.load();
        }, std::chrono::milliseconds(away * 1000 + 5000)));
        restart.join();
        const auto back = std::chrono::steady_clock::now();
        EXPECT_NEAR(away_at, stood, 0.1) << "the track moved on while the server was away";
        engine_test::StampedRecorder onA("cartea", 5);
        // Said as soon as the decks' streams are on the server again (it is looked for every 200 ms).
        EXPECT_TRUE(RunTurnsUntil([] { return heard.contains(QStringLiteral("Son rétabli")); }, 600ms));
        ASSERT_TRUE(RunTurnsUntil([&] { return onA.first_frame(0.5f, 0).has_value(); }, 4000ms)) << "never heard again";
        const std::size_t resumed = *onA.first_frame(0.5f, 0);
        const double late = std::chrono::duration<double>(onA.played_at(resumed) - back).count();
        // A null sink just loaded plays nothing of any client for its first cycle, up to 2 s.
        EXPECT_LT(late, 2.3) << "heard again " << late << " s after the server was back";
        EXPECT_EQ(heard.count(QStringLiteral("Serveur de son perdu")), 1);
        ASSERT_TRUE(RunTurnsUntil([&] { return onA.first_frame(0.5f, resumed + 4410, true).has_value(); }, 8000ms))
            << "no handover";
        const std::vector<float> samples = onA.samples();
        const double from = rampSeconds(samples, resumed + 441);
        EXPECT_NEAR(from, stood, 0.2) << "on from " << from << " s, where it stood at " << stood << " s";
        const std::size_t fade = *onA.first_frame(0.5f, resumed + 4410, true);
        // The incoming track's sound spoils the ramp's reading once the fade begins; the
        // recording runs on without a gap, so the fade's frame tells its time. The old track's
        // left channel is 0.01 down 60 ms into the fade.
        const double handover = from + double(fade - (resumed + 441)) / kRate - 0.06;
        EXPECT_NEAR(handover, 6.0, 0.15) << "the next entry came at " << handover << " s of the track";
        EXPECT_TRUE(RunTurnsUntil([] { return AutomixPosition() == 1; }, 1000ms)) << "the automix did not move on";
        std::printf("away %d s: heard again %.3f s after the server's return; handover at %.3f s\n", away, late, handover);
    }
}

// A station heard when the sound server goes for 5 s: said as the decks say it, nothing
// more, and once the server is back the station is heard live again, not late by the
// outage (how late a live stream is heard: the time since its channel started less the
// sound it has played), its titles still shown as they come.
TEST_F(PulseDecks, AStationIsHeardLiveAgainAfterTheSoundServersOutage) {
    Hearing hearing;
    QProcess icy;
    icy.start(QStringLiteral("python3"), {QStringLiteral(ICY_SERVER), QStringLiteral(ENGINE_FIXTURES_DIR), "120"});
    ASSERT_TRUE(icy.waitForReadyRead(10000));
    int port = 0;
    ASSERT_EQ(std::sscanf(icy.readLine().constData(), "PORT %d", &port), 1);
    struct Stop {
        QProcess &icy;
        ~Stop() {
            StopRadio(false);
            icy.kill();
            icy.waitForFinished();
        }
    } stop{icy};
    FoundStation station;
    station.name = QStringLiteral("Radio Test");
    station.url = QStringLiteral("http://127.0.0.1:%1/stream").arg(port);
    PlayFoundStation(station);
    uint32_t channel = 0;
    auto started = std::chrono::steady_clock::now();
    const auto late = [&] {
        if (radio().channel != channel) {
            channel = radio().channel;
            started = std::chrono::steady_clock::now();
        }
        const double heard = audio().ChannelBytes2Seconds(channel, audio().ChannelGetPosition(channel, AUDIO_POS_BYTE));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() - heard;
    };
    ASSERT_TRUE(RunTurnsUntil([] { return radio().channel != 0 && !RadioConnecting(); }, 10s)) << "no station";
    RunTurns(2000ms, [&] { late(); });
    const double before = late();
    const uint32_t first = channel;
    radio().news.clear();
    std::atomic<bool> restarted{false};
    std::thread restart([&] {
        engine_test::shell(std::string(PULSE_ENV_SCRIPT) + " restart 5");
        restarted = true;
    });
    EXPECT_TRUE(RunTurnsUntil([] { return heard.contains(QStringLiteral("Serveur de son perdu")); }, 3000ms));
    ASSERT_TRUE(RunTurnsUntil([&] { return restarted.load(); }, 12s));
    restart.join();
    EXPECT_TRUE(RunTurnsUntil([] { return heard.contains(QStringLiteral("Son rétabli")); }, 2000ms));
    engine_test::StampedRecorder onA("cartea", 5);
    const auto heardFor = [&] {
        return audio().ChannelBytes2Seconds(channel, audio().ChannelGetPosition(channel, AUDIO_POS_BYTE));
    };
    const double stood = heardFor();
    // Heard for a second since the server came back, on whichever channel it plays.
    ASSERT_TRUE(RunTurnsUntil([&] { late(); return heardFor() - (channel == first ? stood : 0.0) > 1.0; }, 6000ms))
        << "not heard again";
    EXPECT_TRUE(onA.first_frame(0.0f, 0, true).has_value()) << "silent on its card";
    // A null sink just loaded plays nothing of any client for its first cycle, up to 2 s: a
    // stream opened meanwhile is late by that much, where the station without its new
    // opening would be late by the outage and that cycle.
    const double after = late();
    EXPECT_LT(after, before + 2.3) << "heard " << after << " s late, " << before << " s before the outage";
    RunTurns(1000ms);
    EXPECT_LT(late(), after + 0.1) << "it fell behind again";
    const QString title = radio().title.value();
    EXPECT_TRUE(RunTurnsUntil([&] { return radio().title.value() != title; }, 4000ms)) << "the titles stopped";
    std::printf("station heard %.3f s late before the outage, %.3f s after\n", before, after);
    EXPECT_EQ(heard.count(QStringLiteral("Serveur de son perdu")), 1);
    EXPECT_EQ(heard.count(QStringLiteral("Son rétabli")), 1);
    EXPECT_TRUE(radio().news.isEmpty()) << radio().news.join(" | ").toStdString();
    EXPECT_EQ(radio().status.value(), QStringLiteral("Lecture en cours"));
}

// The main player's card unloaded while the server's default output is the cue player's
// card: the programme waits where it was rather than reach the headphones, and the
// pre-listen goes on on its own card only; the card back, the programme plays on there.
TEST_F(PulseDecks, NeitherDeckEverPlaysOnTheOtherDecksCard) {
    Hearing hearing;
    RuntimeSink speakers("carted", "Carte_D");
    ASSERT_TRUE(speakers.loaded());
    Choose(ids::MainOutputSelector, QStringLiteral("Carte_D"));
    ASSERT_EQ(engine_test::shell("pactl set-default-sink carteb"), 0);
    struct Restore {
        ~Restore() { engine_test::shell("pactl set-default-sink cartea"); }
    } restore;
    ASSERT_TRUE(RunTurnsUntil([] { return player().defaultCard == QStringLiteral("Carte_B"); }, 3500ms));
    Recorder onA("cartea", File("a.raw")), onB("carteb", File("b.raw"));
    RunTurns(300ms);
    Start(Command::Play, a);
    Start(Command::Cue, b);
    RunTurns(1000ms);
    const double reached = audio().ChannelBytes2Seconds(player().main.channel,
                                                        audio().ChannelGetPosition(player().main.channel, AUDIO_POS_BYTE));
    ASSERT_TRUE(speakers.unload());
    EXPECT_TRUE(RunTurnsUntil([] { return heard.contains(QStringLiteral("Carte son principal perdue")); }, 3500ms));
    EXPECT_TRUE(RunTurnsUntil([] { return player().main.held; }, 3000ms)) << "the main player did not wait";
    RunTurns(1000ms);
    speakers.load("Carte_D");
    Recorder onD("carted", File("d.raw"));
    EXPECT_TRUE(RunTurnsUntil(
        [] { return heard.contains(QStringLiteral("Carte son principal rétablie : Carte_D")); }, 3500ms));
    ASSERT_TRUE(RunTurnsUntil([] { return ChannelActive(player().main.channel); }, 3500ms)) << "not back on its card";
    RunTurns(1000ms);
    onA.stop();
    onB.stop();
    onD.stop();
    EXPECT_EQ(FramesAt(onB, 0.5f), 0u) << "the programme reached the cue card";
    EXPECT_EQ(FramesAt(onA, 0.5f), 0u) << "the programme reached another card";
    EXPECT_GT(FramesAt(onB, 0.25f), 44100u) << "the pre-listen went on on its card";
    EXPECT_EQ(FramesAt(onD, 0.25f), 0u) << "the pre-listen reached the main card";
    const std::vector<float> s = onD.samples();
    std::size_t first = s.size();
    for (std::size_t i = 0; i < s.size() && first == s.size(); i += 2)
        if (std::fabs(s[i] - 0.5f) < 1e-3f)
            first = i;
    ASSERT_LT(first, s.size()) << "the programme is not back on its card";
    const double resumed = kRampSpan * s[first + 1] / s[first];
    EXPECT_NEAR(resumed, reached, 0.6) << "it went on from where it was";
    EXPECT_FALSE(player().main.held);
}

// A pre-listen on the default output while the default moves onto the main player's card,
// set there or left there by the pre-listen's own card going: it does not follow it but
// waits where it was, said as a card lost; the default moved off again, it plays on from
// there. The server moves the stream before the walk tells the player, so the audience may
// hear what the output had queued.
TEST_F(PulseDecks, ThePreListenOnTheDefaultOutputNeverFollowsItOntoTheMainCard) {
    struct Case {
        const char *what;
        const char *firstDefault;  // the sink the pre-listen starts on
        bool unloadIt;             // else the default is set onto the main card
    };
    for (const Case &c : {Case{"the default set onto the main card", "cartea", false},
                          Case{"the pre-listen's card unloaded", "cartee", true}}) {
        SCOPED_TRACE(c.what);
        ResetDecks();
        Hearing hearing;
        // Ranked above the null sinks, it is the server's next default when one goes.
        RuntimeSink speakers("carted", "Carte_D device.class=sound device.form_factor=speaker");
        RuntimeSink own("cartee", "Carte_E");
        ASSERT_TRUE(speakers.loaded() && own.loaded());
        struct Restore {
            ~Restore() { engine_test::shell("pactl set-default-sink cartea"); }
        } restore;
        ASSERT_EQ(engine_test::shell(std::string("pactl set-default-sink ") + c.firstDefault), 0);
        Choose(ids::MainOutputSelector, QStringLiteral("Carte_D"));
        Choose(ids::CueOutputSelector, QStringLiteral("Sortie par défaut"));
        const QString firstCard = c.unloadIt ? QStringLiteral("Carte_E") : QStringLiteral("Carte_A");
        ASSERT_TRUE(RunTurnsUntil([&] { return player().defaultCard == firstCard; }, 3500ms));
        Recorder onD("carted", File("d.raw"));
        engine_test::StampedRecorder onFirst(c.firstDefault, 5), onA("cartea", 5);
        RunTurns(300ms);
        Start(Command::Play, a);
        Start(Command::Cue, b);
        ASSERT_TRUE(RunTurnsUntil([&] { return onFirst.first_frame(0.25f, 0).has_value(); }, 3500ms)) << "no pre-listen";
        RunTurns(500ms);
        const uint32_t cue = player().cue.channel;
        if (c.unloadIt)
            ASSERT_TRUE(own.unload());
        else
            ASSERT_EQ(engine_test::shell("pactl set-default-sink carted"), 0);
        EXPECT_TRUE(RunTurnsUntil([] { return heard.contains(QStringLiteral("Carte de préécoute perdue")); }, 3500ms));
        ASSERT_TRUE(player().cue.held) << "the pre-listen followed the default";
        const double stood = audio().ChannelBytes2Seconds(cue, audio().ChannelGetPosition(cue, AUDIO_POS_BYTE));
        RunTurns(1500ms);
        EXPECT_NEAR(audio().ChannelBytes2Seconds(cue, audio().ChannelGetPosition(cue, AUDIO_POS_BYTE)), stood, 0.05)
            << "it went on while held";
        const std::size_t beforeBack = onA.frames();
        ASSERT_EQ(engine_test::shell("pactl set-default-sink cartea"), 0);
        EXPECT_TRUE(RunTurnsUntil(
            [] { return heard.contains(QStringLiteral("Carte de préécoute rétablie : Carte_A")); }, 3500ms));
        EXPECT_FALSE(player().cue.held);
        EXPECT_EQ(player().cue.channel, cue) << "the same pre-listen plays on";
        EXPECT_TRUE(RunTurnsUntil([&] { return onA.first_frame(0.25f, beforeBack).has_value(); }, 3500ms))
            << "not heard again on the default output";
        RunTurns(300ms);
        onD.stop();
        // Both decks at once on the main card: the pre-listen's 0.25 over the programme's 0.5.
        const std::size_t leaked = FramesAt(onD, 0.75f) + FramesAt(onD, 0.25f);
        std::printf("%s: pre-listen heard on the main card for %.3f s\n", c.what, double(leaked) / kRate);
        // The output's queue (400 ms) moves with the stream before the walk tells the player;
        // its stop is heard once the server plays that out. Held, it would have played on.
        EXPECT_LT(leaked, std::size_t(kRate * 0.8)) << "the pre-listen reached the main card";
        EXPECT_GT(FramesAt(onD, 0.5f), std::size_t(kRate / 2)) << "the programme went on on its card";
        EXPECT_EQ(heard.count(QStringLiteral("Carte de préécoute perdue")), 1);
        Choose(ids::MainOutputSelector, QStringLiteral("Carte_A"));
        Choose(ids::CueOutputSelector, QStringLiteral("Carte_B"));
    }
}

TEST_F(PulseDecks, ACardLoadedAtRunTimeAppearsInBothSelectorsWithinThreeSeconds) {
    RuntimeSink added("cartee", "Carte_E");
    ASSERT_TRUE(added.loaded());
    const auto since = std::chrono::steady_clock::now() - std::chrono::milliseconds(2100);  // the keep-alive wait
    ASSERT_TRUE(RunTurnsUntil(
        [] { return Lists(ids::MainOutputSelector, "Carte_E") && Lists(ids::CueOutputSelector, "Carte_E"); },
        3500ms));
    EXPECT_LT(std::chrono::steady_clock::now() - since, 3500ms + 2100ms);
    EXPECT_EQ(Shown(ids::MainOutputSelector), QStringLiteral("Carte_A")) << "the selectors keep their devices";
    EXPECT_EQ(Shown(ids::CueOutputSelector), QStringLiteral("Carte_B"));
}

}  // namespace
