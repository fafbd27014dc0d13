// The three live effects as DSP routines, and the state shared by every channel that carries one.
//
// Threads. The engine calls the routines of all channels of one device from that device's output
// thread, one after the other; channels on two devices run on two threads, so one routine can run
// twice at the same moment (the outgoing channel of a crossfade still on the old card, the new
// channel on the new card). Each state is therefore split in three:
//  - settings the UI thread writes and a routine reads once per block (atomics);
//  - requests the UI thread makes (restart, new step) and a routine carries out at the start of
//    its next block, so nothing changes under a routine while it runs;
//  - working fields (rings, indices, phase, delay) that only the routine holding `owner` touches.
//    Taking it never waits: a routine that finds it held leaves its block as it is.
// No routine allocates, locks or waits.
#pragma once

#include <atomic>
#include <cstdint>

// Who may touch a state's working fields: the routine that took it, until it gives it back.
class EffectOwner {
public:
    bool TryTake() { return !taken_.exchange(true, std::memory_order_acquire); }
    void Give() { taken_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> taken_{false};
};

// Restarts the UI thread asks for and the routine holding the owner carries out.
class RestartRequests {
public:
    // UI thread. What it stored before asking is seen by the routine that takes the request.
    void Ask() { asked_.fetch_add(1, std::memory_order_release); }
    // Owner: whether a restart was asked since the last call.
    bool TakeNew() {
        const uint32_t asked = asked_.load(std::memory_order_acquire);
        if (asked == done_)
            return false;
        done_ = asked;
        return true;
    }

private:
    std::atomic<uint32_t> asked_{0};
    uint32_t done_ = 0;
};

struct RotationState {
    std::atomic<float> speed{0.0f};  // radians a frame; UI thread writes
    EffectOwner owner;
    float phase = 0.0f;  // owner only; never reset
};

struct EchoState {
    static constexpr int kFrames = 1200;
    std::atomic<float> level{0.0f};  // UI thread writes
    RestartRequests restarts;
    EffectOwner owner;
    int index = 0;  // owner only, as the ring
    float ring[kFrames * 2] = {};

    // UI thread: the next block starts from a silent ring at frame 0.
    void Restart() { restarts.Ask(); }
};

struct FlangerState {
    static constexpr int kFrames = 350;
    RestartRequests restarts;
    // The step the UI thread asked for last, with how many it asked for: (count << 32) | float bits,
    // one word so a routine never reads a count with another request's step. A restart stores its
    // step before it is asked, so a routine that takes the restart sees that step too.
    std::atomic<uint64_t> stepRequest{0};
    EffectOwner owner;
    uint32_t stepRequestsDone = 0;  // owner only, as the fields below
    int writeIndex = 0;
    float delay = 0.0f;
    float step = 0.0f;  // signed: the sweep's direction
    float ring[kFrames * 2] = {};

    // UI thread: the next block starts from a silent ring, write index 0, delay 175 and step 0.002.
    void Restart();
    // UI thread: the next block sweeps by `step` (the bar gives it, always upward).
    void SetStep(float step);
};

// The block is `bytes / 4` floats, taken as (left, right) pairs; an odd last float is left as it is.
void ApplyRotation(RotationState &state, float *block, uint32_t bytes);
void ApplyEcho(EchoState &state, float *block, uint32_t bytes);
void ApplyFlanger(FlangerState &state, float *block, uint32_t bytes);

struct MainEffects {
    RotationState rotation;
    EchoState echo;
    FlangerState flanger;
};
// The main player's effects, in static storage.
MainEffects &mainEffects();

// The engine's DSP routines over mainEffects(); they use only the block and its length.
void RotationEffect(uint32_t dsp, uint32_t channel, void *buffer, uint32_t bytes, void *user);
void EchoEffect(uint32_t dsp, uint32_t channel, void *buffer, uint32_t bytes, void *user);
void FlangerEffect(uint32_t dsp, uint32_t channel, void *buffer, uint32_t bytes, void *user);
