#include "audio/effects.h"

#include "audio/audio_api.h"
#include "audio/effect_routines.h"
#include "audio/player_state.h"

namespace {

// Higher runs first: rotation, then echo, then flanger.
constexpr int kRotationPriority = 2;
constexpr int kEchoPriority = 1;
constexpr int kFlangerPriority = 0;

// The routines' handles on the main player's channel of the moment each was switched on;
// set back to 0 only by SwitchOffAllEffects.
struct Handles {
    uint32_t rotation = 0;
    uint32_t echo = 0;
    uint32_t flanger = 0;
};

// UI thread only.
struct Effects {
    EffectsState state;
    Handles handles;
} owned;

// Without a main player channel nothing is attached.
uint32_t Attach(DspRoutine routine, int priority) {
    uint32_t channel = player().main.channel;
    return channel ? audio().ChannelSetDSP(channel, routine, nullptr, priority) : 0;
}

// Only the current channel loses the routine: an earlier one (a crossfade's outgoing
// channel) keeps it until it is released.
void Detach(uint32_t handle) {
    uint32_t channel = player().main.channel;
    if (channel && handle)
        audio().ChannelRemoveDSP(channel, handle);
}

void Switched(bool &flag, bool on) {
    flag = on;
    owned.state.changes.note();
}

}  // namespace

const EffectsState &effects() { return owned.state; }

void InitEffects() {
    MainEffects &e = mainEffects();
    e.rotation.speed.store(0.0001f, std::memory_order_relaxed);
    e.echo.level.store(0.5f, std::memory_order_relaxed);
}

void SetEffectsShown(bool shown) { owned.state.shown = shown; }

void SwitchRotation(bool on) {
    Switched(owned.state.rotationOn, on);
    if (!on)
        return Detach(owned.handles.rotation);
    // Switching on reads the bar six times finer than moving it does, as users know it.
    mainEffects().rotation.speed.store(float(owned.state.rotationBar) / 600000.0f, std::memory_order_relaxed);
    owned.handles.rotation = Attach(RotationEffect, kRotationPriority);
}

void SwitchEcho(bool on) {
    Switched(owned.state.echoOn, on);
    if (!on)
        return Detach(owned.handles.echo);
    mainEffects().echo.Restart();
    owned.handles.echo = Attach(EchoEffect, kEchoPriority);
}

void SwitchFlanger(bool on) {
    Switched(owned.state.flangerOn, on);
    if (!on)
        return Detach(owned.handles.flanger);
    mainEffects().flanger.Restart();
    owned.handles.flanger = Attach(FlangerEffect, kFlangerPriority);
}

void SetRotationBar(int value) {
    owned.state.rotationBar = value;
    mainEffects().rotation.speed.store(float(value) / 100000.0f, std::memory_order_relaxed);
}

void SetEchoBar(int value) {
    owned.state.echoBar = value;
    mainEffects().echo.level.store(float(value) / 100.0f, std::memory_order_relaxed);
}

void SetFlangerBar(int value) {
    owned.state.flangerBar = value;
    mainEffects().flanger.SetStep(float(value) / 10000.0f);
}

void SwitchOffAllEffects() {
    EffectsState &s = owned.state;
    s.rotationOn = s.echoOn = s.flangerOn = false;
    s.changes.note();
    for (uint32_t *handle : {&owned.handles.rotation, &owned.handles.echo, &owned.handles.flanger}) {
        Detach(*handle);
        *handle = 0;
    }
}
