// The routines against the references on known signals, in blocks as the engine hands them,
// odd blocks, and a state shared by two output threads while the interface asks for restarts.
#include "audio/effect_routines.h"
#include "effect_references.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

namespace {

// Rounding apart, nothing else: a wrong speed, delay or index moves samples by far more.
constexpr double kRounding = 3e-7;

// Runs `apply` over `signal` cut into `blocks` (repeated until the signal is used up).
template <typename Apply>
void InBlocks(std::vector<float> &signal, const std::vector<std::size_t> &blocks, Apply apply) {
    const std::size_t frames = signal.size() / 2;
    for (std::size_t done = 0, b = 0; done < frames; ++b) {
        const std::size_t n = std::min(blocks[b % blocks.size()], frames - done);
        apply(signal.data() + 2 * done, n);
        done += n;
    }
}

uint32_t Bytes(std::size_t frames) { return uint32_t(frames * 8); }

TEST(EffectRotation, FollowsTheReference) {
    struct Case {
        const char *name;
        float phase;
        float speed;
        std::size_t frames;
        std::vector<std::size_t> blocks;
    };
    const Case cases[] = {
        {"bar at 0: still at phase 0", 0.0f, 0.0f, 5000, {4096}},
        {"bar 60 just switched on", 0.0f, 60 / 600000.0f, 44100, {4096, 1024, 441}},
        {"bar 60 moved", 0.0f, 60 / 100000.0f, 44100, {4096, 1024, 441}},
        {"wraps once after a block", 6.2f, 0.001f, 400, {100}},
        {"fastest bar over many turns", 1.0f, 100 / 100000.0f, 200000, {4096, 17}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RotationState state;
        state.phase = c.phase;
        state.speed = c.speed;
        ref::Rotation reference{c.phase, c.speed};
        std::vector<float> out = ref::Tones(c.frames), expected = out;
        InBlocks(out, c.blocks, [&](float *x, std::size_t n) { ApplyRotation(state, x, Bytes(n)); });
        InBlocks(expected, c.blocks, [&](float *x, std::size_t n) { reference.Block(x, n); });
        EXPECT_LE(ref::MaxDiff(out.data(), expected.data(), out.size()), kRounding);
        EXPECT_EQ(state.phase, reference.phase);
        EXPECT_LE(state.phase, 6.2831855f);
    }
}

TEST(EffectRotation, FromPhaseZeroTheLeftIsSilentAndTheRightUnchanged) {
    RotationState state;
    const std::vector<float> in = ref::Tones(2048);
    std::vector<float> out = in;
    ApplyRotation(state, out.data(), Bytes(2048));
    for (std::size_t n = 0; n < 2048; ++n) {
        ASSERT_EQ(out[2 * n], 0.0f) << n;
        ASSERT_EQ(out[2 * n + 1], in[2 * n + 1]) << n;
    }
}

// One sound on the left comes back on the right 1200 frames later, then on the left, each time
// times level / 2.
TEST(EffectEcho, RepeatsCrossEvery1200FramesAtHalfTheLevel) {
    struct Case {
        float level;
        float firstRepeat;
    };
    for (const Case &c : {Case{0.5f, 0.25f}, Case{1.0f, 0.5f}}) {
        SCOPED_TRACE(c.level);
        EchoState state;
        state.level = c.level;
        std::vector<float> x(4800 * 2, 0.0f);
        x[0] = 1.0f;
        InBlocks(x, {4096, 333}, [&](float *b, std::size_t n) { ApplyEcho(state, b, Bytes(n)); });
        for (std::size_t n = 0; n < 4800; ++n) {
            const float left = n == 0 ? 1.0f : n == 2400 ? c.firstRepeat * c.firstRepeat : 0.0f;
            const float right = n == 1200 ? c.firstRepeat : n == 3600 ? c.firstRepeat * c.firstRepeat * c.firstRepeat : 0.0f;
            ASSERT_EQ(x[2 * n], left) << n;
            ASSERT_EQ(x[2 * n + 1], right) << n;
        }
    }
}

TEST(EffectEcho, FollowsTheReferenceAndRestartsSilent) {
    EchoState state;
    state.level = 0.8f;
    ref::Echo reference;
    reference.level = 0.8f;
    std::vector<float> out = ref::Tones(30000), expected = out;
    InBlocks(out, {4096, 1201, 7}, [&](float *x, std::size_t n) { ApplyEcho(state, x, Bytes(n)); });
    InBlocks(expected, {4096, 1201, 7}, [&](float *x, std::size_t n) { reference.Block(x, n); });
    EXPECT_LE(ref::MaxDiff(out.data(), expected.data(), out.size()), kRounding);

    // Switching on again: the ring is silent and the index back at 0.
    state.Restart();
    ref::Echo fresh;
    fresh.level = 0.8f;
    out = ref::Tones(3000);
    expected = out;
    ApplyEcho(state, out.data(), Bytes(3000));
    fresh.Block(expected.data(), 3000);
    EXPECT_LE(ref::MaxDiff(out.data(), expected.data(), out.size()), kRounding);
}

// From switching on (delay 175, step 0.002) and with the fastest bar, up to 349, back down
// through 0 and up again: the sweep, its two bounces and the interpolation.
TEST(EffectFlanger, SweepsAndBouncesAsTheReference) {
    struct Case {
        const char *name;
        float bar;  // < 0: never moved after switching on
        std::size_t frames;
    };
    for (const Case &c : {Case{"switched on", -1, 50000}, Case{"bar at 100", 100, 70000}, Case{"bar at 0", 0, 5000}}) {
        SCOPED_TRACE(c.name);
        FlangerState state;
        state.Restart();
        ref::Flanger reference;
        if (c.bar >= 0) {
            state.SetStep(c.bar / 10000.0f);
            reference.step = c.bar / 10000.0f;
        }
        std::vector<float> out = ref::Tones(c.frames), expected = out;
        InBlocks(out, {4096, 441, 1}, [&](float *x, std::size_t n) { ApplyFlanger(state, x, Bytes(n)); });
        InBlocks(expected, {4096, 441, 1}, [&](float *x, std::size_t n) { reference.Block(x, n); });
        EXPECT_LE(ref::MaxDiff(out.data(), expected.data(), out.size()), kRounding);
        EXPECT_EQ(state.delay, reference.delay);
        EXPECT_EQ(state.step, reference.step);
        EXPECT_GE(reference.lowest, 0.0f);
        EXPECT_LE(reference.highest, 349.0f);
        if (c.bar == 100) {
            EXPECT_LT(reference.lowest, 0.01f);  // it went all the way down and back up
            EXPECT_GT(reference.highest, 348.99f);
            EXPECT_GT(state.step, 0.0f);
        }
        if (c.bar == 0) {
            EXPECT_EQ(state.delay, 175.0f);
        }
    }
}

// Moving the bar while the sweep goes down turns it up again.
TEST(EffectFlanger, AMovedBarSweepsUpward) {
    FlangerState state;
    state.Restart();
    state.SetStep(0.01f);
    std::vector<float> x = ref::Tones(20000);
    InBlocks(x, {4096}, [&](float *b, std::size_t n) { ApplyFlanger(state, b, Bytes(n)); });
    ASSERT_LT(state.step, 0.0f);  // bounced at 349
    state.SetStep(0.005f);
    const float before = state.delay;
    ApplyFlanger(state, x.data(), Bytes(1));
    EXPECT_EQ(state.step, 0.005f);
    EXPECT_EQ(state.delay, before + 0.005f);
}

// A mono stream's odd block: whole pairs are processed, the last float is left as it is, and
// nothing past the block is read or written (the allocation ends there: ASan sees any overrun).
TEST(EffectRoutines, OddBlocksLeaveTheLastFloatAndStopThere) {
    RotationState rotation;
    rotation.speed = 0.001f;
    rotation.phase = 1.0f;
    EchoState echo;
    echo.level = 1.0f;
    FlangerState flanger;
    flanger.Restart();
    struct Case {
        const char *name;
        std::function<void(float *, uint32_t)> apply;
    };
    const Case cases[] = {
        {"rotation", [&](float *x, uint32_t bytes) { ApplyRotation(rotation, x, bytes); }},
        {"echo", [&](float *x, uint32_t bytes) { ApplyEcho(echo, x, bytes); }},
        {"flanger", [&](float *x, uint32_t bytes) { ApplyFlanger(flanger, x, bytes); }},
    };
    constexpr float kGuard = 12345.0f;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t floats : {1u, 3u, 4097u}) {
            const std::vector<float> in = ref::Tones(floats / 2 + 1);
            // Exactly `floats` long for ASan; a copy with a guard after it for plain builds.
            auto exact = std::make_unique<float[]>(floats);
            std::vector<float> guarded(floats + 1, kGuard);
            std::copy_n(in.begin(), floats, exact.get());
            std::copy_n(in.begin(), floats, guarded.begin());
            c.apply(exact.get(), uint32_t(floats * 4));
            c.apply(guarded.data(), uint32_t(floats * 4));
            EXPECT_EQ(exact[floats - 1], in[floats - 1]);
            EXPECT_EQ(guarded[floats - 1], in[floats - 1]);
            EXPECT_EQ(guarded[floats], kGuard);
        }
    }
}

// While another output thread holds a state, a routine leaves its block as it is and carries
// out a restart asked meanwhile at its next block.
TEST(EffectRoutines, AHeldStateLeavesTheBlockDryAndTheRestartWaits) {
    EchoState echo;
    echo.level = 1.0f;
    std::vector<float> x = ref::Tones(2000);
    ApplyEcho(echo, x.data(), Bytes(2000));

    ASSERT_TRUE(echo.owner.TryTake());
    echo.Restart();
    const std::vector<float> in = ref::Tones(100);
    x = in;
    ApplyEcho(echo, x.data(), Bytes(100));
    EXPECT_EQ(x, in);
    echo.owner.Give();

    ref::Echo fresh;
    fresh.level = 1.0f;
    std::vector<float> expected = in;
    fresh.Block(expected.data(), 100);
    ApplyEcho(echo, x.data(), Bytes(100));
    EXPECT_LE(ref::MaxDiff(x.data(), expected.data(), x.size()), kRounding);
}

// Two output threads (two cards) run the three routines on one shared state while the interface
// thread switches effects on and moves the bars. Run under ASan/UBSan and TSan: any plain field
// written by two threads is a fault there. Afterwards the state is whole: a restart gives silence
// from silence, and the sweep is back at its start.
TEST(EffectRoutines, SharedByTwoCardsWhileTheInterfaceRestartsThem) {
    MainEffects effects;
    effects.rotation.speed = 0.001f;
    effects.echo.level = 1.0f;
    effects.flanger.Restart();
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0}, wild{0};
    auto card = [&](std::size_t frames) {
        while (!stop.load()) {
            std::vector<float> x = ref::Tones(frames);
            ApplyRotation(effects.rotation, x.data(), Bytes(frames));
            ApplyEcho(effects.echo, x.data(), Bytes(frames));
            ApplyFlanger(effects.flanger, x.data(), Bytes(frames));
            for (float s : x)
                if (!std::isfinite(s) || std::fabs(s) > 10.0f)
                    wild.fetch_add(1);
            blocks.fetch_add(1);
        }
    };
    std::thread a(card, 512), b(card, 441);
    for (int i = 0; i < 20000 || blocks.load() < 2000; ++i) {
        effects.echo.Restart();
        effects.flanger.Restart();
        effects.flanger.SetStep(float(i % 101) / 10000.0f);
        effects.echo.level.store(float(i % 101) / 100.0f, std::memory_order_relaxed);
        effects.rotation.speed.store(float(i % 101) / 100000.0f, std::memory_order_relaxed);
        if (i % 64 == 0)
            std::this_thread::yield();
    }
    stop = true;
    a.join();
    b.join();
    EXPECT_EQ(wild.load(), 0);

    effects.echo.Restart();
    effects.flanger.Restart();
    ref::Flanger fresh;
    std::vector<float> silence(2 * 1200, 0.0f), expected = silence;
    fresh.Block(expected.data(), 1200);
    ApplyEcho(effects.echo, silence.data(), Bytes(1200));
    ApplyFlanger(effects.flanger, silence.data(), Bytes(1200));
    EXPECT_EQ(silence, expected);
    EXPECT_EQ(effects.echo.index, 0);
    EXPECT_EQ(effects.flanger.writeIndex, fresh.write);
    EXPECT_EQ(effects.flanger.delay, fresh.delay);
    EXPECT_EQ(effects.flanger.step, fresh.step);
}

}  // namespace
