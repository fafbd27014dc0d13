// The player as start-up makes it, in this process: the engine from the build on the
// capture backend (device N writes DIR/device-N.wav), the main window, the library in a
// private data folder, the main player on "Capture 1" and the cue player on "Capture 2".
//
// The capture runs on a clock the tests own: the sound moves on only as the turns below
// advance it, a block a turn, each block rendered once the decoders hold it, so a test runs
// at once and hears the same under any load. With ONDELYS_TEST_CLOCK=realtime (the tests
// labelled "realtime", and those whose streams come from the network) it runs in real time
// as a card would, and the turns take the time they say.
#pragma once

#include "scripted_dialogs.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace decks {

constexpr int kRate = 44100;
constexpr int kMainDevice = 1;
constexpr int kCueDevice = 2;
// The capture backend renders this many frames at a time: positions move in these steps.
constexpr int kBlock = kRate / 5;
// The turns below advance the stepped clock by this much each.
constexpr std::chrono::milliseconds kTurnSound{1000 * kBlock / kRate};
// Ramp tracks carry their own position: left = level, right = level * seconds / kRampSpan.
constexpr double kRampSpan = 64.0;

// Interleaved stereo frames of a capture file.
struct Capture {
    std::vector<float> samples;
    int64_t frames() const { return int64_t(samples.size() / 2); }
    float left(int64_t frame) const { return samples[std::size_t(frame) * 2]; }
    float right(int64_t frame) const { return samples[std::size_t(frame) * 2 + 1]; }
    // First frame from `from` where `match` holds, -1 when none.
    int64_t find(int64_t from, const std::function<bool(float, float)> &match) const;
    // Last frame where `match` holds, -1 when none.
    int64_t findLast(const std::function<bool(float, float)> &match) const;
    // Where a ramp track is at `frame`, in seconds.
    double rampSeconds(int64_t frame) const { return kRampSpan * right(frame) / left(frame); }
};

Capture Captured(int device);

// The engine on the capture backend and the main window, once per process, the decks and
// the queue left as they are.
void StartPlayer();
// Loads the engine from the build and initialises it as start-up does; `captureDir`
// empty plays on the sound server. Once per process.
void StartEngine(const QString &captureDir);
// The main window as start-up builds it, with the settings of an earlier session that
// chose these devices. Once per process.
void BuildWindow(int mainDevice, int cueDevice);
// The number of the output with this name in a fresh walk, -1 when none.
int DeviceNamed(const QString &name);
// Back to still decks, an empty queue and full volumes.
void ResetDecks();

// A float WAV whose channels follow ffmpeg expressions of t (seconds), e.g. "0.5" and
// "0.5*t/64"; made once per process in a private folder.
QString MakeSignal(const QString &name, const QString &left, const QString &right, double seconds);
// A constant-level ramp track (see kRampSpan).
QString MakeRamp(const QString &name, double level, double seconds);
// Bytes that are no audio at all.
QString MakeGarbage(const QString &name);

// Imports the files into the library and lists it, as the import commands do.
void ImportTracks(const QStringList &paths);
// Selects the library row of `path` and gives the list the focus.
void SelectLibraryTrack(const QString &path);
int LibraryRow(const QString &path);
// The sound moves on by `duration`, rounded up to whole blocks on the stepped clock (which
// is advanced), or real time passes. No turn runs. Returns the sound that passed.
std::chrono::milliseconds PassTime(std::chrono::milliseconds duration);
// Main-loop turns, each taking at most one event, for `duration` of sound; `each` runs after
// every turn.
void RunTurns(std::chrono::milliseconds duration, const std::function<void()> &each = {});
// Turns until `done` holds (true) or `timeout` passes (false): on the stepped clock, once
// `timeout` of sound has played and `timeout` of real time has passed since the call, for
// what no clock moves (a thread's work, a file).
bool RunTurnsUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout);
// The rows of the automix view, by title.
QStringList AutomixTitles();

class DeckTest : public ::testing::Test {
protected:
    void SetUp() override;
    test::DialogScript boxes;
};

}  // namespace decks
