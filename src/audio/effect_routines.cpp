#include "effect_routines.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kFlangerStartDelay = 175.0f;
constexpr float kFlangerStartStep = 0.002f;
constexpr float kFlangerLongest = 349.0f;

// Constant-initialised: a routine's first call takes no initialisation guard.
constinit MainEffects effects;

// Holds a state's owner for one block; `taken` is false when another thread has it.
struct OwnerScope {
    explicit OwnerScope(EffectOwner &owner) : owner(owner), taken(owner.TryTake()) {}
    ~OwnerScope() {
        if (taken)
            owner.Give();
    }
    OwnerScope(const OwnerScope &) = delete;
    OwnerScope &operator=(const OwnerScope &) = delete;

    EffectOwner &owner;
    const bool taken;
};

}  // namespace

// A sine and a cosine a frame cost more than decoding the track: the block's first frame takes
// them exactly, and each later frame turns that pair by the phase's own float step (rounding
// makes it differ from the speed), whose sine and cosine are taken again only when the step
// changes, as the phase crosses a power of two. What comes out differs from taking both at every
// frame by float rounding at most.
void ApplyRotation(RotationState &state, float *block, uint32_t bytes) {
    OwnerScope scope(state.owner);
    if (!scope.taken)
        return;
    const float speed = state.speed.load(std::memory_order_relaxed);
    float phase = state.phase;
    double sine = std::sin(double(phase)), cosine = std::cos(double(phase));
    double step = 0.0, stepSine = 0.0, stepCosine = 1.0;
    for (float *frame = block, *end = block + bytes / 8 * 2; frame != end; frame += 2) {
        frame[0] = float(frame[0] * std::fabs(sine));
        frame[1] = float(frame[1] * std::fabs(cosine));
        const float next = phase + speed;
        if (const double taken = double(next) - double(phase); taken != step) {
            step = taken;
            stepSine = std::sin(step);
            stepCosine = std::cos(step);
        }
        const double turned = sine * stepCosine + cosine * stepSine;
        cosine = cosine * stepCosine - sine * stepSine;
        sine = turned;
        phase = next;
    }
    if (phase > kTwoPi)
        phase -= kTwoPi;
    state.phase = phase;
}

void ApplyEcho(EchoState &state, float *block, uint32_t bytes) {
    OwnerScope scope(state.owner);
    if (!scope.taken)
        return;
    if (state.restarts.TakeNew()) {
        std::fill(std::begin(state.ring), std::end(state.ring), 0.0f);
        state.index = 0;
    }
    const double level = state.level.load(std::memory_order_relaxed);
    int index = state.index;
    for (float *frame = block, *end = block + bytes / 8 * 2; frame != end; frame += 2) {
        float *echo = state.ring + 2 * index;
        // Crossed: what came out on the right comes back on the left, and the other way round.
        const float left = float(frame[0] + echo[1] / 2.0 * level);
        const float right = float(frame[1] + echo[0] / 2.0 * level);
        echo[0] = frame[0] = left;
        echo[1] = frame[1] = right;
        if (++index == EchoState::kFrames)
            index = 0;
    }
    state.index = index;
}

void ApplyFlanger(FlangerState &state, float *block, uint32_t bytes) {
    OwnerScope scope(state.owner);
    if (!scope.taken)
        return;
    // The restart first: taking it guarantees seeing the step stored before it.
    const bool restart = state.restarts.TakeNew();
    const uint64_t request = state.stepRequest.load(std::memory_order_relaxed);
    if (restart) {
        std::fill(std::begin(state.ring), std::end(state.ring), 0.0f);
        state.writeIndex = 0;
        state.delay = kFlangerStartDelay;
    }
    if (uint32_t(request >> 32) != state.stepRequestsDone) {
        state.stepRequestsDone = uint32_t(request >> 32);
        state.step = std::bit_cast<float>(uint32_t(request));
    }
    constexpr int n = FlangerState::kFrames;
    int write = state.writeIndex;
    float delay = state.delay;
    float step = state.step;
    for (float *frame = block, *end = block + bytes / 8 * 2; frame != end; frame += 2) {
        // The bounce keeps the delay within 0..349, so both reads stay in the ring.
        const int k = int(delay);
        int i0 = write + k;
        if (i0 >= n)
            i0 -= n;
        const int i1 = i0 + 1 == n ? 0 : i0 + 1;
        const float f = delay - float(k);
        for (int c = 0; c < 2; ++c) {
            // Read before storing: at delay 0 the frame read is the one about to be overwritten.
            const float dry = frame[c];
            const float wet = float((dry + state.ring[2 * i0 + c] * (1.0f - f) + state.ring[2 * i1 + c] * f) * 0.7);
            state.ring[2 * write + c] = dry;
            frame[c] = wet;
        }
        if (++write == n)
            write = 0;
        delay += step;
        if (delay < 0.0f || delay > kFlangerLongest) {
            step = -step;
            delay += step;
        }
    }
    state.writeIndex = write;
    state.delay = delay;
    state.step = step;
}

void FlangerState::Restart() {
    SetStep(kFlangerStartStep);
    restarts.Ask();
}

void FlangerState::SetStep(float value) {
    const uint64_t count = (stepRequest.load(std::memory_order_relaxed) >> 32) + 1;
    stepRequest.store(count << 32 | std::bit_cast<uint32_t>(value), std::memory_order_relaxed);
}

MainEffects &mainEffects() { return effects; }

void RotationEffect(uint32_t, uint32_t, void *buffer, uint32_t bytes, void *) {
    ApplyRotation(mainEffects().rotation, static_cast<float *>(buffer), bytes);
}

void EchoEffect(uint32_t, uint32_t, void *buffer, uint32_t bytes, void *) {
    ApplyEcho(mainEffects().echo, static_cast<float *>(buffer), bytes);
}

void FlangerEffect(uint32_t, uint32_t, void *buffer, uint32_t bytes, void *) {
    ApplyFlanger(mainEffects().flanger, static_cast<float *>(buffer), bytes);
}
