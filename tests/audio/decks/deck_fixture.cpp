/*
 * Runs the player inside the test process and lets tests drive it, give it tracks and read back
 * what it played. StartPlayer brings up the engine and then the window, once per process, and each
 * DeckTest case then begins with ResetDecks, while generated files carry over. Tracks are made in
 * one temporary folder, and the sound is read from WAV files in another. The `stepped` flag,
 * settled by StartEngine, decides whether the turn functions push the sound on block by block or
 * follow real time.
 */
#include "deck_fixture.h"

#include "audio/track_marks.h"

#include "app/settings.h"
#include "audio/audio_api.h"
#include "audio/automix.h"
#include "audio/deck.h"
#include "audio/effects.h"
#include "audio/player_state.h"
#include "audio/track_marks.h"
#include "library/tag_library.h"
#include "library/track_import.h"
#include "main_window_fixture.h"
#include "toolkit/controls.h"
#include "toolkit/events.h"
#include "ui/decks/automix_commands.h"
#include "ui/shell/ids.h"
#include "ui/library/library_view.h"
#include "ui/shell/main_loop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <cstring>

namespace decks {

namespace {

// Until then it is false, and PassTime, RunTurns and RunTurnsUntil go by real time; it also stays
// false when there is no capture folder.
bool stepped = false;  // set once by StartEngine

// One block of sound on the stepped clock, rendered once the decoders hold it.
void AdvanceBlock() {
    // Callers check `stepped` first. A block is 8820 frames, 200 ms at 44100 Hz, which is also
    // kTurnSound, so adding kTurnSound per call keeps count of the sound.
    EXPECT_TRUE(audio().SetConfig(AUDIO_CONFIG_CAPTURE_ADVANCE, kBlock)) << "no stepped capture device";
}

QTemporaryDir &CaptureDir() {
    static QTemporaryDir dir;
    return dir;
}

// Made on the first call and deleted with its contents when the process ends, so the tests of one
// process share its files.
QTemporaryDir &MusicDir() {
    static QTemporaryDir dir;
    return dir;
}

}  // namespace

void StartPlayer() {
    StartEngine(CaptureDir().path());
    BuildWindow(kMainDevice, kCueDevice);
}

void StartEngine(const QString &captureDir) {
    static bool started = false;
    if (started)
        return;
    started = true;
    // As start-up does, in its order, with the engine from the build.
    stepped = !captureDir.isEmpty() && qEnvironmentVariable("ONDELYS_TEST_CLOCK") != QStringLiteral("realtime");
    if (captureDir.isEmpty())
        qunsetenv("ONDELYS_AUDIO_OUTPUT");
    else
        qputenv("ONDELYS_AUDIO_OUTPUT", ((stepped ? "capture-stepped:" : "capture:") + captureDir).toUtf8());
    // A turn's pause would only wait for sound that moves when the turns say.
    if (stepped)
        tk::LimitWaitForEvents(0);
    InitEffects();
    ASSERT_TRUE(LoadAudioApi(QStringLiteral(ENGINE_LIB)));
    ASSERT_TRUE(audio().Init(-1, 44100, 0, nullptr, nullptr));
    const std::u16string plugin = QStringLiteral(ENGINE_AAC_PLUGIN).toStdU16String();
    audio().PluginLoad(plugin.c_str(), AUDIO_UNICODE);
    audio().SetConfig(AUDIO_CONFIG_NET_PLAYLIST, 1);
    audio().SetConfig(AUDIO_CONFIG_FLOATDSP, 1);
    ASSERT_TRUE(LoadTagLibrary());
}

void BuildWindow(int mainDevice, int cueDevice) {
    static bool built = false;
    if (built)
        return;
    built = true;
    PlayerState &p = player();
    p.main.device = mainDevice;
    p.cue.device = cueDevice;
    // The devices must be in the player state before this, since these are the settings the window
    // starts from; the asserts below check that building it left them in place.
    WriteSettings();
    test::EnsureMainWindow();
    ASSERT_EQ(p.main.device, mainDevice);
    ASSERT_EQ(p.cue.device, cueDevice);
}

int DeviceNamed(const QString &name) {
    AudioDeviceInfo info{};
    // The first number GetDeviceInfo refuses ends the walk. If two outputs share a name, the lower
    // number is returned.
    for (int d = 0; audio().GetDeviceInfo(d, &info); ++d)
        if (QString::fromUtf8(info.name) == name)
            return d;
    return -1;
}

void ResetDecks() {
    PlayerState &p = player();
    ReleaseChannel(p.main.channel);
    ReleaseChannel(p.cue.channel);
    p.main.playing = p.cue.playing = false;
    p.main.held = p.cue.held = false;
    p.main.volume = p.cue.volume = 1.0f;
    EmptyAutomixList();
    CancelAutomixMove();
    automixChoices() = {};
}

int64_t Capture::find(int64_t from, const std::function<bool(float, float)> &match) const {
    // A negative `from` searches from the first frame, and one at or past the end gives -1.
    for (int64_t f = std::max<int64_t>(from, 0); f < frames(); ++f)
        if (match(left(f), right(f)))
            return f;
    return -1;
}

int64_t Capture::findLast(const std::function<bool(float, float)> &match) const {
    for (int64_t f = frames() - 1; f >= 0; --f)
        if (match(left(f), right(f)))
            return f;
    return -1;
}

Capture Captured(int device) {
    Capture c;
    QFile file(CaptureDir().filePath(QStringLiteral("device-%1.wav").arg(device)));
    if (!file.open(QIODevice::ReadOnly))
        return c;
    const QByteArray bytes = file.readAll();
    // Accepts only a 44-byte header with the data chunk at byte 36 and its size at byte 40.
    // Anything else gives an empty Capture, on which both searches return -1.
    if (bytes.size() < 44 || !bytes.startsWith("RIFF") || bytes.mid(36, 4) != "data")
        return c;
    uint32_t data = 0;
    std::memcpy(&data, bytes.constData() + 40, 4);
    // The header may claim more than the file holds, so the size is capped. With 80 bytes claimed
    // and 50 present, 12 whole floats are read, which is 6 frames.
    data = std::min<uint32_t>(data, uint32_t(bytes.size() - 44));
    c.samples.resize(data / sizeof(float));
    std::memcpy(c.samples.data(), bytes.constData() + 44, c.samples.size() * sizeof(float));
    return c;
}

QString MakeSignal(const QString &name, const QString &left, const QString &right, double seconds) {
    const QString path = MusicDir().filePath(name);
    // The name alone is the key: a second call with the same name but other expressions or length
    // gets the first file back.
    if (QFile::exists(path))
        return path;
    QProcess ffmpeg;
    // Inside a filter graph a bare comma starts the next filter, so expressions with commas must
    // come with them escaped, as in `min(1\,t/4)`.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("aevalsrc=%1|%2:s=44100:d=%3").arg(left, right).arg(seconds),
                  QStringLiteral("-c:a"), QStringLiteral("pcm_f32le"), path});
    EXPECT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << "ffmpeg failed for " << name.toStdString();
    return path;
}

QString MakeRamp(const QString &name, double level, double seconds) {
    // Capture::rampSeconds divides right by left, so a volume applied equally to both channels
    // cancels out. At level 0.5, 32 s in, right is 0.25 and 64 * 0.25 / 0.5 gives 32. The level
    // must not be zero.
    return MakeSignal(name, QString::number(level), QStringLiteral("%1*t/%2").arg(level).arg(kRampSpan), seconds);
}

QString MakeGarbage(const QString &name) {
    const QString path = MusicDir().filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray bytes(20000, '\0');
    for (char &b : bytes)
        b = char(QRandomGenerator::global()->bounded(256));
    // The file is closed when `file` goes out of scope, so the bytes are written out before the
    // caller opens the path.
    file.write(bytes);
    return path;
}

void ImportTracks(const QStringList &paths) {
    for (const QString &path : paths)
        ImportFile(path, std::nullopt);
    LoadLibraryView(QStringLiteral("title"));
}

int LibraryRow(const QString &path) { return int(RowPaths().toStringList().indexOf(path)); }

void SelectLibraryTrack(const QString &path) {
    const int row = LibraryRow(path);
    // Stops a missing track (-1) from reaching ListSelect. The assert leaves only this function,
    // so the calling test goes on unless it checks for the failure.
    ASSERT_GE(row, 0) << path.toStdString() << " is not in the library";
    tk::ListSelect(ids::LibraryList, row);
    test::Focus(ids::LibraryList);
}

std::chrono::milliseconds PassTime(std::chrono::milliseconds duration) {
    if (!stepped) {
        QThread::msleep(unsigned(duration.count()));
        return duration;
    }
    // Whole blocks only: asking for 500 ms advances three blocks and returns 600 ms, so callers
    // should reckon with the returned value.
    auto passed = std::chrono::milliseconds(0);
    for (; passed < duration; passed += kTurnSound)
        AdvanceBlock();
    return passed;
}

void RunTurns(std::chrono::milliseconds duration, const std::function<void()> &each) {
    if (stepped) {
        // The sound moves first, so the turn can react to the new position and `each` sees the
        // result of both.
        for (auto passed = std::chrono::milliseconds(0); passed < duration; passed += kTurnSound) {
            AdvanceBlock();
            RunOneTurn();
            if (each)
                each();
        }
        return;
    }
    const auto until = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < until) {
        RunOneTurn();
        if (each)
            each();
    }
}

bool RunTurnsUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    auto played = std::chrono::milliseconds(0);
    while (!done()) {
        // On the stepped clock the sound stops after `timeout` has played, but turns go on until
        // the real deadline too, giving background threads time to finish. In real time only the
        // deadline counts.
        if (stepped && played < timeout) {
            AdvanceBlock();
            played += kTurnSound;
        } else if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        RunOneTurn();
    }
    return true;
}

QStringList AutomixTitles() {
    QStringList titles;
    for (int row = 0; row < tk::ListCount(ids::AutomixList); ++row)
        titles << tk::ListText(ids::AutomixList, row, 1);
    return titles;
}

void DeckTest::SetUp() {
    StartPlayer();
    // A fatal assert inside StartPlayer returns only from the function it is in, so it has to be
    // checked here before the decks are touched.
    ASSERT_FALSE(HasFatalFailure());
    ResetDecks();  // tests that share a process start from still decks and an empty queue
}

}  // namespace decks
