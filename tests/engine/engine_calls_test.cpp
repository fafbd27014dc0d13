// The engine's C++ object on the capture backend, held at its seams: which calls
// go on while another waits.
#include "engine.h"
#include "engine_test_support.h"
#include "error_code.h"
#include "stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

using namespace ondelys::audio;
using engine_test::fixture;

namespace {

// A play held where it is about to wait for its cushion: another thread makes a call
// meanwhile, and the play is let go once that call has returned (or a deadline passed,
// when the call is stuck behind the play).
struct HeldPlay {
    std::function<bool()> meanwhile;
    std::atomic<bool> held{false};
    std::mutex mutex;
    std::condition_variable cv;
    bool returned = false;      // the call made meanwhile returned
    bool returned_while_held = false;
    bool result = false;        // what it returned
    std::thread other;

    static HeldPlay *current;
    static void seam(uint32_t)
    {
        HeldPlay &h = *current;
        if (h.held.exchange(true)) return; // the first wait only: a play made meanwhile goes on
        h.other = std::thread([&h] {
            const bool result = h.meanwhile();
            std::lock_guard lock(h.mutex);
            h.result = result;
            h.returned = true;
            h.cv.notify_all();
        });
        std::unique_lock lock(h.mutex);
        h.returned_while_held = h.cv.wait_for(lock, std::chrono::seconds(10), [&h] { return h.returned; });
    }
};
HeldPlay *HeldPlay::current = nullptr;

} // namespace

// Play waits for a file's cushion without the engine's lock: a call on the same stream,
// on another, from another thread, returns while it waits, and a stream freed meanwhile
// (itself, or with its device) makes the play fail cleanly instead.
TEST(EngineCalls, OtherCallsGoOnWhilePlayWaitsForItsCushion)
{
    Engine &engine = Engine::instance();
    const auto dir = engine_test::make_temp_dir("ondelys-calls");
    setenv("ONDELYS_AUDIO_OUTPUT", ("capture:" + dir.string()).c_str(), 1);
    struct Case {
        const char *name;
        std::function<bool(uint32_t stream, uint32_t other)> meanwhile;
        bool plays;
    };
    const Case cases[] = {
        {"its state asked", [&](uint32_t s, uint32_t) { return engine.is_active(s) == AUDIO_ACTIVE_STOPPED; }, true},
        {"its position asked", [&](uint32_t s, uint32_t) { return engine.position(s, AUDIO_POS_BYTE) == 0; }, true},
        {"another's volume set", [&](uint32_t, uint32_t o) { return engine.set_attribute(o, AUDIO_ATTRIB_VOL, 0.5f); }, true},
        {"another started", [&](uint32_t, uint32_t o) { return engine.play(o, false); }, true},
        {"itself stopped", [&](uint32_t s, uint32_t) { return engine.stop(s); }, true},
        {"itself freed", [&](uint32_t s, uint32_t) { return engine.free_stream(s); }, false},
        {"its device freed", [&](uint32_t, uint32_t) { return engine.free_current(); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(engine.init(0)) << last_error();
        const uint32_t s = engine.create_file(fixture("level25.wav"), 0);
        const uint32_t o = engine.create_file(fixture("level50.wav"), 0);
        ASSERT_NE(s, 0u);
        ASSERT_NE(o, 0u);
        HeldPlay held;
        held.meanwhile = [&] { return c.meanwhile(s, o); };
        HeldPlay::current = &held;
        set_fill_wait_seam(&HeldPlay::seam);
        const bool played = engine.play(s, false);
        const int error = last_error();
        set_fill_wait_seam(nullptr);
        held.other.join();

        EXPECT_TRUE(held.held);
        EXPECT_TRUE(held.returned_while_held); // not stuck behind the play's wait
        EXPECT_TRUE(held.result);
        EXPECT_EQ(played, c.plays);
        if (c.plays) {
            EXPECT_EQ(error, AUDIO_OK);
            EXPECT_EQ(engine.is_active(s), uint32_t(AUDIO_ACTIVE_PLAYING));
        } else {
            EXPECT_EQ(error, AUDIO_ERROR_HANDLE);
            EXPECT_FALSE(engine.valid(s));
        }
        if (engine.get_device() == 0) engine.free_current();
    }
    std::filesystem::remove_all(dir);
}
