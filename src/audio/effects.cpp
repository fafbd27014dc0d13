#include "effects.h"

#include "audio/audio_api.h"
#include "audio/effect_routines.h"
#include "audio/player_state.h"
#include "toolkit/controls.h"
#include "ui/ids.h"

namespace {

// Higher runs first: rotation, then echo, then flanger.
constexpr int kRotationPriority = 2;
constexpr int kEchoPriority = 1;
constexpr int kFlangerPriority = 0;

// The routines' handles on the main player's channel of the moment each was switched on.
// UI thread only; set back to 0 only by RemoveAllEffects.
struct Handles {
    uint32_t rotation = 0;
    uint32_t echo = 0;
    uint32_t flanger = 0;
} handles;

// Without a main player channel nothing is attached.
uint32_t Attach(DspRoutine routine, int priority) {
    uint32_t channel = player().mainChannel;
    return channel ? audio().ChannelSetDSP(channel, routine, nullptr, priority) : 0;
}

// Only the current channel loses the routine: an earlier one (a crossfade's outgoing
// channel) keeps it until it is released.
void Detach(uint32_t handle) {
    uint32_t channel = player().mainChannel;
    if (channel && handle)
        audio().ChannelRemoveDSP(channel, handle);
}

float Bar(int control) { return float(tk::ControlValue(control)); }

}  // namespace

void InitEffects() {
    MainEffects &e = mainEffects();
    e.rotation.speed.store(0.0001f, std::memory_order_relaxed);
    e.echo.level.store(0.5f, std::memory_order_relaxed);
}

// The switch only shows or hides the six effect controls; running effects are left alone.
void EffectsSwitchClicked() {
    bool on = tk::IsChecked(ids::EffectsSwitch);
    for (int control : {ids::RotationSwitch, ids::EchoSwitch, ids::FlangerSwitch, ids::RotationSlider,
                        ids::EchoSlider, ids::FlangerSlider})
        tk::ShowControl(control, on);
}

void ToggleRotation() {
    if (!tk::IsChecked(ids::RotationSwitch))
        return Detach(handles.rotation);
    // Switching on reads the bar six times finer than moving it does, as users know it.
    mainEffects().rotation.speed.store(Bar(ids::RotationSlider) / 600000.0f, std::memory_order_relaxed);
    handles.rotation = Attach(RotationEffect, kRotationPriority);
}

void ToggleEcho() {
    if (!tk::IsChecked(ids::EchoSwitch))
        return Detach(handles.echo);
    mainEffects().echo.Restart();
    handles.echo = Attach(EchoEffect, kEchoPriority);
}

void ToggleFlanger() {
    if (!tk::IsChecked(ids::FlangerSwitch))
        return Detach(handles.flanger);
    mainEffects().flanger.Restart();
    handles.flanger = Attach(FlangerEffect, kFlangerPriority);
}

void RotationSliderMoved() {
    mainEffects().rotation.speed.store(Bar(ids::RotationSlider) / 100000.0f, std::memory_order_relaxed);
}

void EchoSliderMoved() { mainEffects().echo.level.store(Bar(ids::EchoSlider) / 100.0f, std::memory_order_relaxed); }

void FlangerSliderMoved() { mainEffects().flanger.SetStep(Bar(ids::FlangerSlider) / 10000.0f); }

// Before the main player moves to another card. The bar positions and the parameters stay.
void RemoveAllEffects() {
    for (int box : {ids::RotationSwitch, ids::EchoSwitch, ids::FlangerSwitch})
        tk::SetChecked(box, false);
    for (uint32_t *handle : {&handles.rotation, &handles.echo, &handles.flanger}) {
        Detach(*handle);
        *handle = 0;
    }
}
