// The decks as the player runs them, each figure next to a bare peer measured in the same run.
//   key    Enter reaching the main loop -> first non-silent sample in the capture file, 20 times,
//          against the engine alone (create + play) on the same device. `key measuring`:
//          20 Enters each with the measuring workers busy on both cores and 20 without, turn
//          about, against each other.
//   cpu    the whole process's CPU per second with a track playing, the three effects on and
//          the automix armed, against the same player idle; 5 runs of each, alternating.
//   heard  Enter and Escape posted to the main loop on a PulseAudio null sink (under
//          scripts/test-env/pulse.sh), 20 of each, heard at the sink's monitor: from the post
//          to the turn that ran the command, that turn's length, and from its end to the sound
//          (or the silence). `heard busy` keeps every core busy meanwhile.
//   onset  20 automix crossfades recorded on a null sink's monitor with both cores kept busy:
//          where each starts against the 6.0 s mark, against a bare loop polling the engine every
//          10 ms, and how long the output ran dry meanwhile. Run under scripts/test-env/pulse.sh;
//          `onset idle` runs it without the busy processes.
#include "analysis/measuring.h"
#include "app/settings.h"
#include "audio/audio_api.h"
#include "audio/automix.h"
#include "audio/deck.h"
#include "audio/effects.h"
#include "audio/player_state.h"
#include "busy_cores.h"
#include "library/database.h"
#include "library/tag_library.h"
#include "library/track_import.h"
#include "pulse_sinks.h"
#include "toolkit/controls.h"
#include "toolkit/events.h"
#include "toolkit/registry.h"
#include "ui/decks/automix_commands.h"
#include "ui/shell/commands.h"
#include "ui/shell/dispatch.h"
#include "ui/decks/effects_panel.h"
#include "ui/shell/ids.h"
#include "ui/library/library_view.h"
#include "ui/shell/main_loop.h"
#include "ui/shell/main_window.h"
#include "ui/shell/run_player.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr int kRate = 44100;

QTemporaryDir &Scratch() {
    static QTemporaryDir dir;
    return dir;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Spread {
    double min, median, max;
};
Spread SpreadOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

QString MakeSignal(const QString &name, const QString &left, const QString &right, double seconds) {
    const QString path = Scratch().filePath(name);
    QProcess::execute(QStringLiteral("ffmpeg"),
                      {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                       QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("aevalsrc=%1|%2:s=44100:d=%3").arg(left, right).arg(seconds),
                       QStringLiteral("-c:a"), QStringLiteral("pcm_f32le"), path});
    return path;
}

int DeviceNamed(const char *name) {
    AudioDeviceInfo info{};
    for (int d = 0; audio().GetDeviceInfo(d, &info); ++d)
        if (std::string(info.name) == name)
            return d;
    return -1;
}

// Start-up's engine steps and window, with the main player on `main` ("" = "Capture 1").
bool StartPlayer(const char *main) {
    QDir().mkpath(Scratch().filePath(QStringLiteral("capture")));
    if (!*main)
        qputenv("ONDELYS_AUDIO_OUTPUT", ("capture:" + Scratch().filePath(QStringLiteral("capture"))).toUtf8());
    InitEffects();
    if (!LoadAudioApi(QStringLiteral(ENGINE_LIB)) || !audio().Init(-1, 44100, 0, nullptr, nullptr))
        return false;
    const std::u16string plugin = QStringLiteral(ENGINE_AAC_PLUGIN).toStdU16String();
    audio().PluginLoad(plugin.c_str(), AUDIO_UNICODE);
    audio().SetConfig(AUDIO_CONFIG_FLOATDSP, 1);
    LoadTagLibrary();
    OpenLibraryDatabase();
    player().main.device = *main ? DeviceNamed(main) : 1;
    player().cue.device = *main ? DeviceNamed(main) : 2;
    WriteSettings();
    BuildMainWindow();
    AppendLateMenus();
    QWidget *window = tk::detail::FindWindow(ids::MainWindow);
    window->activateWindow();
    QApplication::processEvents();
    return player().main.device >= 0;
}

void ImportAll(const QStringList &paths) {
    for (const QString &p : paths)
        ImportFile(p, std::nullopt);
    LoadLibraryView(QStringLiteral("title"));
}

void Turns(Clock::duration d) {
    const auto until = Clock::now() + d;
    while (Clock::now() < until)
        RunOneTurn();
}

// Reads what the capture file gained since the last call.
class CaptureTail {
public:
    explicit CaptureTail(const QString &path) : fd_(open(QFile::encodeName(path).constData(), O_RDONLY)) {
        offset_ = size();
    }
    ~CaptureTail() { close(fd_); }
    // True once a non-zero sample arrived since the last call.
    bool sounded() {
        const uint64_t end = size();
        bool heard = false;
        float buf[4096];
        while (offset_ < end) {
            const size_t n = std::min<uint64_t>(sizeof buf, (end - offset_) / 4 * 4);
            const ssize_t got = pread(fd_, buf, n, off_t(44 + offset_));
            if (got <= 0)
                break;
            for (ssize_t i = 0; i < got / 4; ++i)
                heard = heard || buf[i] != 0.0f;
            offset_ += uint64_t(got);
        }
        return heard;
    }

private:
    uint64_t size() const {
        uint32_t data = 0;
        return pread(fd_, &data, 4, 40) == 4 ? data : 0;
    }
    int fd_;
    uint64_t offset_ = 0;
};

// Milliseconds from `from` to the first sound in the capture file, while `work` runs
// (main-loop turns, or nothing) on this thread; NaN after 2 s of silence.
double UntilSound(const QString &capture, Clock::time_point from, const std::function<void()> &work) {
    CaptureTail tail(capture);
    std::atomic<bool> heard{false};
    std::atomic<int64_t> at{0};
    std::thread watcher([&] {
        while (Clock::now() - from < 2s) {
            if (tail.sounded()) {
                at = (Clock::now() - from).count();
                heard = true;
                return;
            }
            std::this_thread::sleep_for(100us);
        }
    });
    while (!heard && Clock::now() - from < 2s)
        work();
    watcher.join();
    return heard ? Ms(Clock::duration(at.load())) : NAN;
}

// Enter to sound with the measuring workers busy (two, as the player starts them) and
// without, turn about.
int KeyToSoundWhileMeasuring() {
    if (!StartPlayer(""))
        return 1;
    const QString track = MakeSignal(QStringLiteral("key.wav"), QStringLiteral("0.5"), QStringLiteral("0.5"), 30);
    ImportAll({track});
    // What the workers measure: one 3-minute MP3 under many names, more than they get through.
    const QString mp3 = Scratch().filePath(QStringLiteral("long.mp3"));
    QProcess::execute(QStringLiteral("ffmpeg"),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                       QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("sine=frequency=440:duration=180"), QStringLiteral("-ac"), QStringLiteral("2"),
                       QStringLiteral("-b:a"), QStringLiteral("192k"), mp3});
    QStringList copies;
    for (int i = 0; i < 40; ++i) {
        copies << Scratch().filePath(QStringLiteral("long-%1.mp3").arg(i));
        QFile::link(mp3, copies.last());
    }
    const QString capture = Scratch().filePath(QStringLiteral("capture/device-1.wav"));
    std::vector<double> measuring, quiet;
    for (int run = 0; run < 40; ++run) {
        const bool busy = run % 2 == 0;
        if (busy) {
            analysis::StartMeasuring(2);
            for (const QString &c : copies)
                analysis::MeasureLater(c, 0);
        }
        tk::ListSelect(ids::LibraryList, 0);
        tk::FocusControl(ids::LibraryList);
        Turns(300ms);
        tk::PostEvent({tk::EventCommand, ids::MainWindow, 40, 0});
        (busy ? measuring : quiet).push_back(UntilSound(capture, Clock::now(), [] { RunOneTurn(); }));
        DispatchCommand(Command::Stop);
        if (busy && analysis::MeasuresPending() == 0)
            std::fprintf(stderr, "the workers ran out of files\n");
        analysis::StopMeasuring();
        analysis::TakeMeasured();
        Turns(300ms);
    }
    const Spread m = SpreadOf(measuring), q = SpreadOf(quiet);
    std::printf("key to sound, capture backend, 20 runs of each (ms):\n");
    std::printf("  measuring on two workers: min %.1f median %.1f max %.1f\n", m.min, m.median, m.max);
    std::printf("  no measuring:             min %.1f median %.1f max %.1f\n", q.min, q.median, q.max);
    std::printf("  median ratio %.2f, max ratio %.2f\n", m.median / q.median, m.max / q.max);
    return 0;
}

int KeyToSound() {
    if (!StartPlayer(""))
        return 1;
    const QString track = MakeSignal(QStringLiteral("key.wav"), QStringLiteral("0.5"), QStringLiteral("0.5"), 30);
    ImportAll({track});
    const QString capture = Scratch().filePath(QStringLiteral("capture/device-1.wav"));
    std::vector<double> player, bare;
    const std::u16string file = track.toStdU16String();
    for (int run = 0; run < 20; ++run) {
        tk::ListSelect(ids::LibraryList, 0);
        tk::FocusControl(ids::LibraryList);
        Turns(300ms);
        tk::PostEvent({tk::EventCommand, ids::MainWindow, 40, 0});
        player.push_back(UntilSound(capture, Clock::now(), [] { RunOneTurn(); }));
        DispatchCommand(Command::Stop);
        Turns(300ms);
        uint32_t h = 0;
        bare.push_back(UntilSound(capture, Clock::now(), [&] {
            if (h)
                return std::this_thread::sleep_for(100us);
            audio().SetDevice(1);
            h = audio().StreamCreateFile(0, file.c_str(), 0, 0, AUDIO_UNICODE | AUDIO_SAMPLE_FLOAT);
            audio().ChannelPlay(h, 0);
        }));
        audio().ChannelStop(h);
        audio().StreamFree(h);
        Turns(300ms);
    }
    const Spread p = SpreadOf(player), b = SpreadOf(bare);
    std::printf("key to sound, capture backend, 20 runs (ms):\n");
    std::printf("  player (Enter through the main loop): min %.1f median %.1f max %.1f\n", p.min, p.median, p.max);
    std::printf("  engine alone (create + play):         min %.1f median %.1f max %.1f\n", b.min, b.median, b.max);
    std::printf("  median ratio %.2f\n", p.median / b.median);
    return 0;
}

// Keeps every core busy while `busy`, as other programs at the lowest priority would.
std::optional<BusyCores> LoadIf(bool busy) {
    std::optional<BusyCores> load;
    if (busy)
        load.emplace();
    return load;
}

// The player on the private PulseAudio's first null sink.
bool StartPlayerOnNullSink() {
    if (!qEnvironmentVariableIsSet("PULSE_SERVER")) {
        std::fprintf(stderr, "run under scripts/test-env/pulse.sh run\n");
        return false;
    }
    return StartPlayer("Carte_A");
}

// Where the time of a key goes: waiting for its turn, the turn (the loop's 10 ms pause, then
// the command), and the output until it is heard.
struct KeySteps {
    double toTurn, turn, toSound;
};

// Posts `command`; turns until it has run, then until `heard` finds the sound change.
KeySteps TimeKey(Command command, engine_test::StampedRecorder &rec, float level, bool away) {
    const std::size_t from = rec.frames();
    const auto posted = Clock::now();
    tk::PostEvent({tk::EventCommand, ids::MainWindow, int(command), 0});
    Clock::time_point began, ended;
    for (;;) {
        began = Clock::now();
        const tk::Event e = RunOneTurn();
        ended = Clock::now();
        if (e.code == tk::EventCommand && e.id == int(command))
            break;
    }
    std::optional<std::size_t> frame;
    for (const auto until = ended + 1500ms; !frame && Clock::now() < until;) {
        std::this_thread::sleep_for(2ms);
        frame = rec.first_frame(level, from, away);
    }
    const double toSound = frame ? Ms(rec.played_at(*frame) - ended) : NAN;
    return {Ms(began - posted), Ms(ended - began), toSound};
}

int KeysHeard(bool busy) {
    if (!StartPlayerOnNullSink())
        return 1;
    const QString track = MakeSignal(QStringLiteral("level.wav"), QStringLiteral("0.5"), QStringLiteral("0.5"), 30);
    ImportAll({track});
    engine_test::StampedRecorder rec("cartea");
    const auto load = LoadIf(busy);
    std::vector<KeySteps> starts, stops;
    for (int run = 0; run < 20; ++run) {
        tk::ListSelect(ids::LibraryList, 0);
        tk::FocusControl(ids::LibraryList);
        Turns(300ms);
        starts.push_back(TimeKey(Command::Play, rec, 0.5f, false));
        Turns(400ms);
        stops.push_back(TimeKey(Command::Stop, rec, 0.0f, false));
        Turns(300ms);
    }
    auto report = [](const char *what, const std::vector<KeySteps> &steps) {
        std::vector<double> total, toTurn, turn, toSound;
        for (const KeySteps &k : steps) {
            total.push_back(k.toTurn + k.turn + k.toSound);
            toTurn.push_back(k.toTurn);
            turn.push_back(k.turn);
            toSound.push_back(k.toSound);
        }
        const Spread t = SpreadOf(total), a = SpreadOf(toTurn), b = SpreadOf(turn), c = SpreadOf(toSound);
        std::printf("  %s: %.1f / %.1f / %.1f ms (to its turn %.1f / %.1f / %.1f, the turn %.1f / %.1f / %.1f, "
                    "then the output %.1f / %.1f / %.1f)\n",
                    what, t.min, t.median, t.max, a.min, a.median, a.max, b.min, b.median, b.max, c.min, c.median,
                    c.max);
        if (qEnvironmentVariableIsSet("ONDELYS_BENCH_VERBOSE"))
            for (const KeySteps &k : steps)
                std::printf("    %.1f + %.1f + %.1f\n", k.toTurn, k.turn, k.toSound);
    };
    std::printf("keys posted to the main loop, PulseAudio null sink, %s, 20 of each (min / median / max):\n",
                busy ? "all cores busy" : "without extra load");
    report("Enter to sound", starts);
    report("Escape to silence", stops);
    return 0;
}

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// CPU seconds of the whole process (every thread: interface, decoders, outputs) per second
// of turns.
double LoopLoad(Clock::duration d) {
    const double cpu = ProcessCpuSeconds();
    const auto from = Clock::now();
    Turns(d);
    return (ProcessCpuSeconds() - cpu) / std::chrono::duration<double>(Clock::now() - from).count();
}

int InterfaceCpu(double seconds) {
    if (!StartPlayer(""))
        return 1;
    tk::LimitWaitForEvents(-1);  // idle as the player idles; a slice may end a turn late
    const QString long1 = MakeSignal(QStringLiteral("long1.wav"), QStringLiteral("0.3"), QStringLiteral("0.3"), 600);
    const QString long2 = MakeSignal(QStringLiteral("long2.wav"), QStringLiteral("0.2"), QStringLiteral("0.2"), 600);
    ImportAll({long1, long2});
    AddRowToAutomix(0);
    AddRowToAutomix(1);
    const auto span = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<double> idle, armed;
    const auto measureIdle = [&] {
        ReleaseChannel(player().main.channel);
        player().main.playing = false;
        Turns(300ms);
        idle.push_back(LoopLoad(span));
    };
    const auto measureArmed = [&] {
        tk::ListSelect(ids::AutomixList, 0);
        tk::FocusControl(ids::AutomixList);
        DispatchCommand(Command::StartAutomix);  // automix armed: the next entry waits for the last 6 s
        for (int control : {ids::RotationSwitch, ids::EchoSwitch, ids::FlangerSwitch}) {
            tk::SetChecked(control, true);  // as a click leaves it, before the event is handled
            DispatchControl(control, tk::ControlClick);
        }
        Turns(300ms);
        armed.push_back(LoopLoad(span));
        RemoveAllEffects();
        ReleaseChannel(player().main.channel);
        player().main.playing = false;
    };
    for (int run = 0; run < 5; ++run) {
        // The order turns each run, so neither half always comes first.
        if (run % 2) {
            measureArmed();
            measureIdle();
        } else {
            measureIdle();
            measureArmed();
        }
    }
    std::vector<double> ratios;
    for (int i = 0; i < 5; ++i)
        ratios.push_back(armed[std::size_t(i)] / idle[std::size_t(i)]);
    const Spread i = SpreadOf(idle), a = SpreadOf(armed), r = SpreadOf(ratios);
    std::printf("whole process CPU, %.0f s a run, 5 runs (%% of a core):\n", seconds);
    std::printf("  idle:                                        min %.3f median %.3f max %.3f\n", 100 * i.min,
                100 * i.median, 100 * i.max);
    std::printf("  playing, three effects on, automix armed:    min %.3f median %.3f max %.3f\n", 100 * a.min,
                100 * a.median, 100 * a.max);
    std::printf("  ratio: min %.2f median %.2f max %.2f\n", r.min, r.median, r.max);
    return 0;
}

// The tracks take turns on the left and the right, each carrying its own time in its level
// (0.2 + 0.025 t), so where a crossfade starts is read in the outgoing track itself: what it
// played up to the frame before the new track's first. Silence and skips of an output
// running dry under load do not move that reading.
constexpr double kBase = 0.2, kSlope = 0.025;

// Errors (ms) of each crossfade's start against the moment 6 s of the outgoing track remained.
std::vector<double> OnsetErrors(const std::vector<float> &s, double trackSeconds) {
    std::vector<double> errors;
    int incoming = 0;        // the side the next track starts on
    bool faded = true;       // that side has fallen silent since its last track
    bool started = false;    // the first track (which replaces nothing) has begun
    float outgoingLast = 0;  // the other side's last sample
    for (std::size_t f = 0; f + 1 < s.size(); f += 2) {
        const float in = s[f + std::size_t(incoming)], out = s[f + std::size_t(incoming ^ 1)];
        if (in == 0.0f && out == 0.0f)
            continue;  // dry: the output had nothing to play
        if (in == 0.0f) {
            faded = true;
        } else if (faded) {
            if (started)
                errors.push_back(1000.0 * ((outgoingLast - kBase) / kSlope + 1.0 / kRate - (trackSeconds - 6.0)));
            started = true;
            incoming ^= 1;
            faded = false;
            outgoingLast = in;
            continue;
        }
        outgoingLast = out;
    }
    return errors;
}

// Seconds of the recording silent on both sides after the first sound: the output ran dry.
// With ONDELYS_BENCH_VERBOSE, where each gap of more than 2 ms was and how long it lasted.
double DrySeconds(const std::vector<float> &s) {
    std::size_t dry = 0, f = 0;
    while (f + 1 < s.size() && s[f] == 0.0f && s[f + 1] == 0.0f)
        f += 2;
    const std::size_t first = f;
    std::size_t gap = 0;
    const bool verbose = qEnvironmentVariableIsSet("ONDELYS_BENCH_VERBOSE");
    for (; f + 1 < s.size(); f += 2) {
        const bool silent = s[f] == 0.0f && s[f + 1] == 0.0f;
        dry += silent;
        gap = silent ? gap + 1 : 0;
        if (verbose && gap > 0 && (f + 3 >= s.size() || s[f + 2] != 0.0f || s[f + 3] != 0.0f) && gap > kRate / 500)
            std::printf("  dry %.1f ms at %.3f s\n", 1000.0 * double(gap) / kRate, double(f - first) / 2 / kRate);
    }
    return double(dry) / kRate;
}


// Turns for `d`; for each turn that started a new main channel (a crossfade), how long
// (ms) since the turn before began: the mark passed somewhere in that window, so a late
// turn shows here.
std::vector<double> TurnsWatchingStarts(Clock::duration d) {
    std::vector<double> windows;
    uint32_t channel = player().main.channel;
    auto previous = Clock::now();
    for (const auto until = previous + d; Clock::now() < until;) {
        const auto begin = Clock::now();
        RunOneTurn();
        if (player().main.channel != channel) {
            channel = player().main.channel;
            windows.push_back(Ms(begin - previous));
        }
        previous = begin;
    }
    return windows;
}

int CrossfadeOnset(bool busy) {
    if (!StartPlayerOnNullSink())
        return 1;
    constexpr double kSeconds = 8.0;
    constexpr int kFades = 20;
    const QString level = QStringLiteral("%1+%2*t").arg(kBase).arg(kSlope);
    const QString left = MakeSignal(QStringLiteral("left.wav"), level, QStringLiteral("0"), kSeconds);
    const QString right = MakeSignal(QStringLiteral("right.wav"), QStringLiteral("0"), level, kSeconds);
    ImportAll({left, right});
    for (int i = 0; i <= kFades; ++i)
        AddRowToAutomix(RowPaths().toStringList().indexOf(i % 2 ? right : left));
    const double span = kFades * (kSeconds - 6.0) + 2.0;
    std::vector<double> playerErrors, bareErrors, windows;
    double playerDry = 0, bareDry = 0;
    {
        const auto load = LoadIf(busy);
        engine_test::Recorder rec("cartea", Scratch().filePath(QStringLiteral("player.raw")).toStdString(), 500);
        Turns(500ms);
        tk::ListSelect(ids::AutomixList, 0);
        tk::FocusControl(ids::AutomixList);
        DispatchCommand(Command::StartAutomix);
        windows = TurnsWatchingStarts(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(span)));
        rec.stop();
        playerErrors = OnsetErrors(rec.samples(), kSeconds);
        playerDry = DrySeconds(rec.samples());
        EmptyAutomixList();
        ReleaseChannel(player().main.channel);
    }
    // ONDELYS_BENCH_PLAYER_ONLY: the player's half alone, to compare outputs run by run.
    if (!qEnvironmentVariableIsSet("ONDELYS_BENCH_PLAYER_ONLY")) {
        // The same hand-over written against the engine alone: poll every 10 ms.
        const auto load = LoadIf(busy);
        engine_test::Recorder rec("cartea", Scratch().filePath(QStringLiteral("bare.raw")).toStdString(), 500);
        std::this_thread::sleep_for(500ms);
        audio().SetDevice(player().main.device);
        std::vector<uint32_t> streams;
        uint32_t current = 0;
        for (int i = 0; i <= kFades; ++i) {
            const std::u16string file = (i % 2 ? right : left).toStdU16String();
            const uint32_t next = audio().StreamCreateFile(0, file.c_str(), 0, 0, AUDIO_UNICODE | AUDIO_SAMPLE_FLOAT);
            audio().ChannelSetAttribute(next, AUDIO_ATTRIB_VOL, 0.0f);
            audio().ChannelSlideAttribute(next, AUDIO_ATTRIB_VOL, 1.0f, 1500);
            if (current)
                audio().ChannelSlideAttribute(current, AUDIO_ATTRIB_VOL, 0.0f, 1500);
            audio().ChannelPlay(next, 0);
            streams.push_back(current = next);
            for (;;) {
                const uint64_t len = audio().ChannelGetLength(current, AUDIO_POS_BYTE);
                const uint64_t pos = audio().ChannelGetPosition(current, AUDIO_POS_BYTE);
                if (audio().ChannelBytes2Seconds(current, len - pos) <= 6.0 || i == kFades)
                    break;
                std::this_thread::sleep_for(10ms);
            }
        }
        std::this_thread::sleep_for(500ms);
        rec.stop();
        bareErrors = OnsetErrors(rec.samples(), kSeconds);
        bareDry = DrySeconds(rec.samples());
        for (uint32_t h : streams)
            audio().StreamFree(h);
    }
    auto report = [](const char *what, const std::vector<double> &e, double dry) {
        if (e.empty()) {
            std::printf("  %s: no crossfade found (output ran dry %.2f s)\n", what, dry);
            return;
        }
        std::vector<double> late(e);
        const Spread s = SpreadOf(late);
        double worst = 0;
        for (double x : e)
            worst = std::max(worst, std::fabs(x));
        std::printf("  %s: %zu crossfades, late by min %.1f median %.1f max %.1f ms, worst |error| %.1f ms"
                    " (output ran dry %.2f s)\n",
                    what, e.size(), s.min, s.median, s.max, worst, dry);
        if (qEnvironmentVariableIsSet("ONDELYS_BENCH_VERBOSE")) {
            for (double x : late)
                std::printf(" %.1f", x);
            std::printf("\n");
        }
    };
    std::printf("crossfade onset against the 6.0 s mark, PulseAudio null sink, %s:\n",
                busy ? "all cores busy" : "without extra load");
    report("player (next entry given 0.5 s ahead, anchored)", playerErrors, playerDry);
    if (qEnvironmentVariableIsSet("ONDELYS_BENCH_VERBOSE")) {
        std::printf("  window of the turn that started each crossfade (ms):");
        for (double w : windows)
            std::printf(" %.1f", w);
        std::printf("\n");
    }
    if (!bareErrors.empty() || bareDry > 0)
        report("bare loop (engine only, 10 ms polls, no anchor)", bareErrors, bareDry);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    qputenv("XDG_DATA_HOME", (Scratch().path() + "/data").toUtf8());
    if (what != "onset" && what != "heard")
        qputenv("XDG_RUNTIME_DIR", (Scratch().path() + "/run").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tk::LimitWaitForEvents(250);  // the benchmark turns the loop for set times
    if (what == "key")
        return argc > 2 && std::string(argv[2]) == "measuring" ? KeyToSoundWhileMeasuring() : KeyToSound();
    if (what == "cpu")
        return InterfaceCpu(argc > 2 ? std::atof(argv[2]) : 4.0);
    if (what == "heard")
        return KeysHeard(argc > 2 && std::string(argv[2]) == "busy");
    if (what == "onset")
        return CrossfadeOnset(!(argc > 2 && std::string(argv[2]) == "idle"));
    std::fprintf(stderr, "usage: decks_bench key [measuring]|cpu [SECONDS]|heard [busy]|onset [idle]\n");
    return 2;
}
