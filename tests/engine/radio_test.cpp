// URL streams against the loopback ICY server (icy_server.py), played on the
// capture backend.
#include "engine_api.h"
#include "engine_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using engine_test::EngineApi;
using namespace std::chrono_literals;

// POSIX leaves the declaration of environ to the program. It goes to posix_spawnp so that the
// server process inherits the test's environment.
extern char **environ;

namespace {

using engine_test::wait_until;

constexpr uint32_t kRadioFlags = AUDIO_STREAM_BLOCK | AUDIO_STREAM_AUTOFREE | AUDIO_SAMPLE_FLOAT;

// The NUL-separated texts of tag 4, up to the double NUL.
std::vector<std::string> split_tags(const char *tags)
{
    // For "a\0bc\0\0" the loop takes "a", steps 2 bytes, takes "bc", steps 3 and stops on the
    // second NUL. A null pointer gives an empty vector, so callers can pass on the engine's answer
    // unchecked.
    std::vector<std::string> out;
    for (const char *p = tags; p && *p; p += out.back().size() + 1) out.emplace_back(p);
    return out;
}

// Shared between the engine's sync routine, which appends, and the test, which polls. The two
// vectors grow together under the mutex; api must be set before the sync is registered.
struct TitleLog {
    std::mutex mutex;
    std::vector<std::string> titles; // tag 5 as read inside each sync
    std::vector<std::thread::id> threads;
    const EngineApi *api;
};

void on_title(uint32_t, uint32_t channel, uint32_t, void *user)
{
    auto *log = static_cast<TitleLog *>(user);
    const char *meta = log->api->BASS_ChannelGetTags(channel, AUDIO_TAG_META);
    std::lock_guard lock(log->mutex);
    // Copied into a string, as the text belongs to the engine. A missing tag is logged as an empty
    // title, so the count still matches the number of syncs.
    log->titles.emplace_back(meta ? meta : "");
    log->threads.push_back(std::this_thread::get_id());
}

// Written by a DSP routine and read by the test thread, hence atomic. The DSP leaves the samples
// alone: it is there only to learn which thread runs the output.
std::atomic<std::thread::id> output_thread;
void note_output_thread(uint32_t, uint32_t, void *, uint32_t, void *) { output_thread = std::this_thread::get_id(); }

// The connect bound set with option 11 where a test waits it out: the product's 8 s would
// only make the test long.
constexpr auto kShortBound = std::chrono::milliseconds(1500);

// Gives each test its own capture directory, device 0 and server process. A fatal failure during
// set-up keeps the test body from running, while TearDown still cleans up what was started.
class Radio : public ::testing::Test {
protected:
    const EngineApi &api = EngineApi::get();
    std::filesystem::path dir;
    // Stays at -1 until a server is spawned; TearDown relies on this to know whether there is one
    // to stop.
    pid_t server = -1;
    int port = 0;

    void SetUp() override
    {
        dir = engine_test::make_temp_dir("ondelys-radio");
        // Set before BASS_Init so that the output is already chosen when the device opens. The
        // capture lands in dir, where sounded() looks for device-0.wav.
        setenv("ONDELYS_AUDIO_OUTPUT", ("capture:" + dir.string()).c_str(), 1);
        ASSERT_TRUE(api.BASS_Init(0, 44100, 0, nullptr, nullptr));
        start_server();
    }

    void TearDown() override
    {
        // The bound is a setting of the engine, not of a stream, so a test that shortened it would
        // otherwise hand its value on to the next one.
        api.BASS_SetConfig(AUDIO_CONFIG_NET_TIMEOUT, 0); // the 8 s bound again
        // Selecting device 0 fails when the test has already freed it, as the cancelling test
        // does; the second free is then skipped.
        if (api.BASS_SetDevice(0)) api.BASS_Free();
        // The guard matters: kill with -1 would signal every process the user may signal, and with
        // 0 the whole process group. waitpid then reaps the child so that no zombie is left.
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
        std::filesystem::remove_all(dir);
    }

    // Spawns the server with its standard output on a pipe and blocks until it prints its port.
    // Reading that line is also the signal that the tests may build addresses with url().
    void start_server()
    {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the write end of the pipe; it has no use for the
        // read end, which is closed in it.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string script = std::string(ENGINE_TEST_DIR) + "/icy_server.py";
        const char *argv[] = {"python3", script.c_str(), ENGINE_FIXTURES_DIR, "60", nullptr};
        // posix_spawnp looks python3 up in PATH and returns the error number itself, so 0 means
        // success. The const_cast only suits its signature.
        ASSERT_EQ(posix_spawnp(&server, "python3", &actions, nullptr, const_cast<char **>(argv), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The parent has to drop its own copy of the write end: if the server died before
        // printing, the read below would otherwise wait forever instead of meeting the end of
        // file.
        close(out[1]);
        FILE *f = fdopen(out[0], "r");
        // "PORT 40123" stores 40123 and returns 1, the number of fields read. An early end of file
        // or any other text gives another result and fails here.
        ASSERT_EQ(std::fscanf(f, "PORT %d", &port), 1);
        // Also closes out[0], which the stream took over. From then on nobody reads the server's
        // standard output.
        std::fclose(f);
    }

    std::string url(const std::string &path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    // Reads the capture file afresh on each call, so it can be polled while a stream plays. npos
    // from first_sound means the capture holds only silence so far.
    bool sounded() const
    {
        const auto wav = engine_test::read_capture((dir / "device-0.wav").string());
        return engine_test::first_sound(wav) != std::string::npos;
    }
};

} // namespace

TEST_F(Radio, PlaysWithIcyTagsAndASyncPerNewTitle)
{
    // Opening has to succeed before anything plays: the headers are checked on a stream that has
    // not been started.
    const uint32_t s = api.BASS_StreamCreateURL(url("/stream").c_str(), 0, kRadioFlags, nullptr, nullptr);
    ASSERT_NE(s, 0u) << api.BASS_ErrorGetCode();
    const auto headers = split_tags(api.BASS_ChannelGetTags(s, AUDIO_TAG_ICY));
    EXPECT_NE(std::find(headers.begin(), headers.end(), "icy-name:Radio Test Ondelys"), headers.end());
    EXPECT_NE(std::find(headers.begin(), headers.end(), "icy-genre:Essai"), headers.end());
    // The all-ones value stands for "no length", which is what a live stream has to report.
    EXPECT_EQ(api.BASS_ChannelGetLength(s, AUDIO_POS_BYTE), UINT64_MAX);
    EXPECT_FALSE(api.BASS_ChannelSetPosition(s, 0, AUDIO_POS_BYTE)); // block mode
    EXPECT_EQ(api.BASS_ErrorGetCode(), AUDIO_ERROR_NOT_AVAILABLE);

    TitleLog log;
    log.api = &api;
    ASSERT_NE(api.BASS_ChannelSetSync(s, AUDIO_SYNC_META, 0, &on_title, &log), 0u);
    ASSERT_NE(api.BASS_ChannelSetDSP(s, &note_output_thread, nullptr, 0), 0u);
    ASSERT_TRUE(api.BASS_ChannelPlay(s, 0));
    // Three titles give the loop below two neighbouring pairs to compare. The predicate takes the
    // mutex because the sync routine may be appending at that moment.
    ASSERT_TRUE(wait_until([&] { std::lock_guard l(log.mutex); return log.titles.size() >= 3; }, 6000ms));
    EXPECT_EQ(api.BASS_ChannelIsActive(s), uint32_t(AUDIO_ACTIVE_PLAYING));
    EXPECT_TRUE(sounded());

    // Held to the end of the test, as further titles may still arrive while the vectors are read.
    std::lock_guard lock(log.mutex);
    // Starts at 1 because each title is compared with the one before; the first is therefore not
    // checked for its form either.
    for (std::size_t i = 1; i < log.titles.size(); ++i) {
        EXPECT_NE(log.titles[i], log.titles[i - 1]); // one sync per new title, none for repeats
        // rfind with position 0 can only match at the start, so a result of 0 means "begins with".
        EXPECT_EQ(log.titles[i].rfind("StreamTitle='Artiste ", 0), 0u) << log.titles[i];
        EXPECT_NE(log.titles[i].find(" - Titre été "), std::string::npos) << log.titles[i];
    }
    for (const auto &id : log.threads) {
        EXPECT_NE(id, std::this_thread::get_id());
        EXPECT_NE(id, output_thread.load()); // never on the output thread
    }
}

namespace {
// The tags each title's routine finds carried by its notification; the first routine
// is held until the stream has a newer title, then reads them again.
struct CarriedTitles {
    const EngineApi *api;
    std::mutex mutex;
    std::condition_variable cv;
    // The three vectors grow by one entry per notification under the same lock, so index i
    // describes the same notification in each.
    std::vector<std::string> titles;
    std::vector<bool> with_headers;  // the ICY headers came along
    std::vector<bool> only_its_own;  // nothing for another handle
    bool first_held = false;
    bool moved_on = false;           // set by the test
    std::string first_again;
};

// Reads everything through the notification's own tags. The first call then parks itself until the
// test sets moved_on, and reads the title a second time from within the same notification.
void on_carried_title(uint32_t, uint32_t channel, uint32_t, void *user)
{
    auto *t = static_cast<CarriedTitles *>(user);
    const char *meta = t->api->BASS_ChannelGetSyncTags(channel, AUDIO_TAG_META);
    const auto headers = split_tags(t->api->BASS_ChannelGetSyncTags(channel, AUDIO_TAG_ICY));
    // The neighbouring handle has no notification here, so the answer must be null with the
    // matching error. The error code is read straight after the call it belongs to, before another
    // engine call can replace it.
    const bool other = t->api->BASS_ChannelGetSyncTags(channel + 1, AUDIO_TAG_META) == nullptr
                       && t->api->BASS_ErrorGetCode() == AUDIO_ERROR_NOT_AVAILABLE;
    std::unique_lock lock(t->mutex);
    t->titles.emplace_back(meta ? meta : "");
    t->with_headers.push_back(std::find(headers.begin(), headers.end(), "icy-name:Radio Test Ondelys") != headers.end());
    t->only_its_own.push_back(other);
    // Only the first notification waits; later ones record their tags and leave.
    if (t->titles.size() > 1) return;
    t->first_held = true;
    t->cv.notify_all();
    // Waiting releases the mutex, which lets the test copy the first title and set moved_on. The
    // predicate covers spurious wake-ups and a flag set early, and the 10 s limit keeps a failed
    // test from holding the routine forever.
    t->cv.wait_for(lock, 10s, [t] { return t->moved_on; });
    const char *again = t->api->BASS_ChannelGetSyncTags(channel, AUDIO_TAG_META);
    t->first_again = again ? again : "";
}
} // namespace

// A title's notification carries its text: its routine reads it without asking the
// engine, and still finds its own title once the stream has moved on to the next.
TEST_F(Radio, EachTitleSyncCarriesItsOwnTitle)
{
    const uint32_t s = api.BASS_StreamCreateURL(url("/stream").c_str(), 0, kRadioFlags, nullptr, nullptr);
    ASSERT_NE(s, 0u) << api.BASS_ErrorGetCode();
    // Sync tags exist only while a routine runs, so the test thread gets null even though the
    // stream is open.
    EXPECT_EQ(api.BASS_ChannelGetSyncTags(s, AUDIO_TAG_META), nullptr); // outside a routine
    EXPECT_EQ(api.BASS_ErrorGetCode(), AUDIO_ERROR_NOT_AVAILABLE);

    CarriedTitles carried;
    carried.api = &api;
    ASSERT_NE(api.BASS_ChannelSetSync(s, AUDIO_SYNC_META, 0, &on_carried_title, &carried), 0u);
    ASSERT_TRUE(api.BASS_ChannelPlay(s, 0));
    std::string first;
    {
        // The lock is confined to this block: the routine needs the mutex again to come out of its
        // wait.
        std::unique_lock lock(carried.mutex);
        ASSERT_TRUE(carried.cv.wait_for(lock, 6s, [&] { return carried.first_held; }));
        first = carried.titles.front();
    }
    // Asks for the stream's current title, unlike the routine, which asks for the one its
    // notification carries. The test rests on the two differing.
    const auto latest = [&] {
        const char *meta = api.BASS_ChannelGetTags(s, AUDIO_TAG_META);
        return std::string(meta ? meta : "");
    };
    // The first routine is still parked here, so this also shows that the stream's title advances
    // while a sync routine is blocked.
    EXPECT_TRUE(wait_until([&] { return latest() != first; }, 6000ms)) << first;
    {
        std::lock_guard lock(carried.mutex);
        // Changed under the mutex so that the routine cannot test the flag, miss the change and
        // then sleep through the notify.
        carried.moved_on = true;
    }
    carried.cv.notify_all();
    // Reaching three titles requires notifications to go on after the first routine has been held
    // up for a whole title.
    ASSERT_TRUE(wait_until([&] { std::lock_guard l(carried.mutex); return carried.titles.size() >= 3; }, 6000ms));

    std::lock_guard lock(carried.mutex);
    EXPECT_EQ(carried.first_again, first);
    for (std::size_t i = 0; i < carried.titles.size(); ++i) {
        EXPECT_EQ(carried.titles[i].rfind("StreamTitle='Artiste ", 0), 0u) << carried.titles[i];
        if (i > 0) { EXPECT_NE(carried.titles[i], carried.titles[i - 1]); }
        EXPECT_TRUE(carried.with_headers[i]) << i;
        EXPECT_TRUE(carried.only_its_own[i]) << i;
    }
}

TEST_F(Radio, TitlesAreKeptAsTheBytesReceived)
{
    const uint32_t s = api.BASS_StreamCreateURL(url("/latin1").c_str(), 0, kRadioFlags, nullptr, nullptr);
    ASSERT_NE(s, 0u);
    ASSERT_TRUE(api.BASS_ChannelPlay(s, 0));
    std::string meta;
    ASSERT_TRUE(wait_until([&] {
        const char *m = api.BASS_ChannelGetTags(s, AUDIO_TAG_META);
        // Null and empty both mean that no title has come yet, and the polling goes on.
        meta = m ? m : "";
        return !meta.empty();
    }, 3000ms));
    // In ISO-8859-1 é is the single byte E9, where UTF-8 would use C3 A9. Finding E9 shows that
    // the engine did not convert the text.
    EXPECT_NE(meta.find(" - Titre \xe9t\xe9 "), std::string::npos) << meta; // ISO-8859-1, untouched
}

TEST_F(Radio, DroppedConnectionNeitherCrashesNorHangs)
{
    // Opened without AUDIO_STREAM_AUTOFREE, unlike the other tests, because the handle is still
    // queried and freed by hand after the connection has gone.
    const uint32_t s = api.BASS_StreamCreateURL(url("/drop").c_str(), 0, AUDIO_STREAM_BLOCK | AUDIO_SAMPLE_FLOAT, nullptr, nullptr);
    ASSERT_NE(s, 0u);
    ASSERT_TRUE(api.BASS_ChannelPlay(s, 0));
    std::this_thread::sleep_for(3500ms); // past the drop (1.5 s of sound)
    const uint32_t state = api.BASS_ChannelIsActive(s);
    // How the stream ends up after the drop is left open between these three states; what counts
    // is that the engine still answers.
    EXPECT_TRUE(state == AUDIO_ACTIVE_PLAYING || state == AUDIO_ACTIVE_STALLED || state == AUDIO_ACTIVE_STOPPED) << state;
    const auto t0 = std::chrono::steady_clock::now();
    // Freeing must not wait for the network: it has 1 s, well below the 8 s connect bound.
    EXPECT_TRUE(api.BASS_StreamFree(s));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
    EXPECT_TRUE(sounded());
}

TEST_F(Radio, UnreachableServersFailWithinTheBound)
{
    // A port nobody listens on: refused at once.
    int sock = socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port asks the system to pick a free one. getsockname then tells which, and
    // closing the socket leaves that port without a listener.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr *>(&addr), len), 0);
    ASSERT_EQ(getsockname(sock, reinterpret_cast<sockaddr *>(&addr), &len), 0);
    close(sock);
    const std::string dead = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/stream";
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(api.BASS_StreamCreateURL(dead.c_str(), 0, kRadioFlags, nullptr, nullptr), 0u);
    EXPECT_EQ(api.BASS_ErrorGetCode(), AUDIO_ERROR_OPEN);
    // 2 s lies well under the 8 s bound, so a refusal that was merely waited out would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);

    // A server that accepts and never answers: given up on at the bound, here shortened.
    ASSERT_TRUE(api.BASS_SetConfig(AUDIO_CONFIG_NET_TIMEOUT, uint32_t(kShortBound.count())));
    t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(api.BASS_StreamCreateURL(url("/silent").c_str(), 0, kRadioFlags, nullptr, nullptr), 0u);
    EXPECT_EQ(api.BASS_ErrorGetCode(), AUDIO_ERROR_TIMEOUT);
    // With a bound of 1500 ms the accepted window runs from 1400 to 4000 ms. Its upper end is
    // below the default 8 s, so the test also fails if the shortened setting is ignored.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, kShortBound - 100ms) << "given up before the bound";
    EXPECT_LT(std::chrono::steady_clock::now() - t0, kShortBound + 2500ms);
}

// Same window as for the silent server, but here the headers do arrive: the bound has to cover the
// wait for the sound data as well.
TEST_F(Radio, ServerThatStallsAfterItsHeadersFailsWithinTheBound)
{
    ASSERT_TRUE(api.BASS_SetConfig(AUDIO_CONFIG_NET_TIMEOUT, uint32_t(kShortBound.count())));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(api.BASS_StreamCreateURL(url("/stall").c_str(), 0, kRadioFlags, nullptr, nullptr), 0u);
    EXPECT_EQ(api.BASS_ErrorGetCode(), AUDIO_ERROR_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, kShortBound - 100ms) << "given up before the bound";
    EXPECT_LT(std::chrono::steady_clock::now() - t0, kShortBound + 2500ms);
}

TEST_F(Radio, ServerThatSendsGarbageFailsAsUnreadableWithinTheBound)
{
    ASSERT_TRUE(api.BASS_SetConfig(AUDIO_CONFIG_NET_TIMEOUT, uint32_t(kShortBound.count())));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(api.BASS_StreamCreateURL(url("/garbage").c_str(), 0, kRadioFlags, nullptr, nullptr), 0u);
    // It answered: what it sends cannot be read, it is not a station that keeps silent.
    EXPECT_EQ(api.BASS_ErrorGetCode(), AUDIO_ERROR_FORMAT);
    // There is no lower limit, since unreadable data may be rejected before the bound runs out.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, kShortBound + 2500ms);
}

TEST_F(Radio, StationPlaylistIsFollowedWhenEnabled)
{
    // With the playlist option not yet set by this test, the list itself is opened and refused;
    // the same address succeeds once the option is on.
    EXPECT_EQ(api.BASS_StreamCreateURL(url("/station.pls").c_str(), 0, kRadioFlags, nullptr, nullptr), 0u);
    ASSERT_TRUE(api.BASS_SetConfig(AUDIO_CONFIG_NET_PLAYLIST, 1));
    const uint32_t s = api.BASS_StreamCreateURL(url("/station.pls").c_str(), 0, kRadioFlags, nullptr, nullptr);
    ASSERT_NE(s, 0u) << api.BASS_ErrorGetCode();
    // The station's own name among the headers shows that the stream comes from the address in the
    // list and not from the list itself.
    const auto headers = split_tags(api.BASS_ChannelGetTags(s, AUDIO_TAG_ICY));
    EXPECT_NE(std::find(headers.begin(), headers.end(), "icy-name:Radio Test Ondelys"), headers.end());
    ASSERT_TRUE(api.BASS_ChannelPlay(s, 0));
    EXPECT_TRUE(wait_until([&] { return sounded(); }, 2000ms));
}

TEST_F(Radio, AacStationNeedsThePlugin)
{
    // The order matters: the same address is tried before and after the plugin is loaded, so the
    // plugin is the only thing that can explain the change.
    EXPECT_EQ(api.BASS_StreamCreateURL(url("/aac").c_str(), 0, kRadioFlags, nullptr, nullptr), 0u);
    EXPECT_EQ(api.BASS_ErrorGetCode(), AUDIO_ERROR_FORMAT);
    ASSERT_NE(api.BASS_PluginLoad(ENGINE_AAC_PLUGIN, 0), 0u);
    const uint32_t s = api.BASS_StreamCreateURL(url("/aac").c_str(), 0, kRadioFlags, nullptr, nullptr);
    ASSERT_NE(s, 0u) << api.BASS_ErrorGetCode();
    ASSERT_TRUE(api.BASS_ChannelPlay(s, 0));
    EXPECT_TRUE(wait_until([&] { return sounded(); }, 2000ms));
}

namespace {
struct OggChanges {
    const EngineApi *api;
    std::mutex mutex;
    std::vector<std::string> titles; // carried by each change
};
// Takes the title from the notification and not from the stream, which may have moved on to the
// next logical stream by the time the routine runs.
void on_ogg_change(uint32_t, uint32_t channel, uint32_t, void *user)
{
    auto *changes = static_cast<OggChanges *>(user);
    const char *meta = changes->api->BASS_ChannelGetSyncTags(channel, AUDIO_TAG_META);
    std::lock_guard lock(changes->mutex);
    changes->titles.emplace_back(meta ? meta : "");
}
} // namespace

TEST_F(Radio, ChainedOggStationSignalsEachNewLogicalStreamAndItsTitle)
{
    const uint32_t s = api.BASS_StreamCreateURL(url("/chained.ogg").c_str(), 0, kRadioFlags, nullptr, nullptr);
    ASSERT_NE(s, 0u) << api.BASS_ErrorGetCode();
    const auto title = [&] {
        const char *meta = api.BASS_ChannelGetTags(s, AUDIO_TAG_META);
        return std::string(meta ? meta : "");
    };
    // Checked before playback starts: the title has to be available as soon as the stream is open.
    EXPECT_EQ(title(), "StreamTitle='Un';"); // the first stream's comments
    OggChanges changes;
    changes.api = &api;
    ASSERT_NE(api.BASS_ChannelSetSync(s, AUDIO_SYNC_OGG_CHANGE, 0, &on_ogg_change, &changes), 0u);
    ASSERT_TRUE(api.BASS_ChannelPlay(s, 0));
    // Two logical streams a second each, looped: about one change a second.
    EXPECT_TRUE(wait_until([&] { std::lock_guard l(changes.mutex); return changes.titles.size() >= 2; }, 4000ms));
    // The current title alternates, so it is polled: a full loop lasts about 2 s, and 3 s is
    // enough to meet "Deux" once.
    EXPECT_TRUE(wait_until([&] { return title() == "StreamTitle='Deux';"; }, 3000ms)) << title();
    // Each change comes with the title of the stream it begins.
    std::lock_guard lock(changes.mutex);
    for (std::size_t i = 0; i < changes.titles.size(); ++i) {
        EXPECT_TRUE(changes.titles[i] == "StreamTitle='Un';" || changes.titles[i] == "StreamTitle='Deux';") << changes.titles[i];
        // Neighbours must differ, as in Deux, Un, Deux. A repeat would mean a change signalled
        // twice or carrying the title of the stream before it.
        if (i > 0) { EXPECT_NE(changes.titles[i], changes.titles[i - 1]); }
    }
}

TEST_F(Radio, AServerThatNamesTheWrongTypeStillPlays)
{
    const uint32_t s = api.BASS_StreamCreateURL(url("/ogg-as-mp3").c_str(), 0, kRadioFlags, nullptr, nullptr);
    ASSERT_NE(s, 0u) << api.BASS_ErrorGetCode();
    const char *meta = api.BASS_ChannelGetTags(s, AUDIO_TAG_META);
    // The title comes from the Ogg comments, so finding it proves that the data was recognised by
    // its content.
    EXPECT_STREQ(meta ? meta : "", "StreamTitle='Un';"); // read as the Ogg it is
    ASSERT_TRUE(api.BASS_ChannelPlay(s, 0));
    EXPECT_TRUE(wait_until([&] { return sounded(); }, 2000ms));
}

TEST_F(Radio, CancelledOpeningsGiveUpAtOnceAndMakeNoStream)
{
    // Runs one blocking open on its own thread, so that the test thread is free to cancel it. The
    // thread must be joined before the object goes, or its destructor ends the program.
    struct Opener {
        // Starts at 1, which the test would reject, so that a 0 read later can only be the result
        // of the call.
        std::atomic<uint32_t> handle{1};
        std::atomic<int> code{0};
        // Declared last because members are initialised in declaration order: the thread writes to
        // handle and code as soon as it starts, and both must exist by then.
        std::thread thread;
        Opener(const EngineApi &api, const std::string &url)
            : thread([this, &api, url] {
                  handle = api.BASS_StreamCreateURL(url.c_str(), 0, kRadioFlags, nullptr, nullptr);
                  // Read on the thread that made the call, right after it, so that the code
                  // belongs to this opening.
                  code = api.BASS_ErrorGetCode();
              })
        {
        }
    };
    // Never answers; answers its headers only; answers after 2 s: each given up at once,
    // none turns into a stream later.
    for (const char *path : {"/silent", "/stall", "/late"}) {
        Opener opener(api, url(path));
        // Gives the opening time to get under way, since cancelling only reaches openings already
        // started.
        std::this_thread::sleep_for(300ms);
        const auto t0 = std::chrono::steady_clock::now();
        api.BASS_StreamCancelURLs();
        opener.thread.join();
        EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s) << path;
        EXPECT_EQ(opener.handle, 0u) << path;
        EXPECT_EQ(opener.code, AUDIO_ERROR_CANCELLED) << path;
    }
    // "/late" answers after 2 s, so this wait goes past the moment when a cancelled opening could
    // still have turned into a stream.
    std::this_thread::sleep_for(2500ms);
    EXPECT_FALSE(sounded());

    // An opening started after the call is not touched.
    api.BASS_StreamCancelURLs();
    const uint32_t s = api.BASS_StreamCreateURL(url("/stream").c_str(), 0, kRadioFlags, nullptr, nullptr);
    EXPECT_NE(s, 0u) << api.BASS_ErrorGetCode();

    // Freeing the device gives up the openings aimed at it.
    Opener opener(api, url("/silent"));
    std::this_thread::sleep_for(300ms);
    const auto t0 = std::chrono::steady_clock::now();
    // Called while the opening is still waiting on its own thread; it must end with the same code
    // as an explicit cancel.
    ASSERT_TRUE(api.BASS_Free());
    opener.thread.join();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
    EXPECT_EQ(opener.code, AUDIO_ERROR_CANCELLED);
}
