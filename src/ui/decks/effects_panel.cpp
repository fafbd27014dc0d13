/*
 * Passes clicks and slider moves to the player's effects, and brings the switches back in line
 * with them. The effects hold the real state: after a click the boxes are set again from it.
 * Changes the player makes by itself are found through a change count, checked by
 * ShowEffectChanges.
 */
#include "ui/decks/effects_panel.h"

#include "audio/effects.h"
#include "toolkit/controls.h"
#include "ui/shell/ids.h"

namespace {

base::Shown shown;  // UI thread only

void ShowSwitches() {
    const EffectsState &e = effects();
    const struct {
        int box;
        bool on;
    } switches[] = {{ids::RotationSwitch, e.rotationOn}, {ids::EchoSwitch, e.echoOn}, {ids::FlangerSwitch, e.flangerOn}};
    // Only a box that differs is set, so the others are left untouched.
    for (const auto &s : switches)
        if (tk::IsChecked(s.box) != s.on)
            tk::SetChecked(s.box, s.on);
    // Marks these changes as shown, or the next ShowEffectChanges would do the same work again.
    shown.catchUp(e.changes);
}

}  // namespace

void EffectsSwitchClicked() {
    SetEffectsShown(tk::IsChecked(ids::EffectsSwitch));
    for (int control : {ids::RotationSwitch, ids::EchoSwitch, ids::FlangerSwitch, ids::RotationSlider,
                        ids::EchoSlider, ids::FlangerSlider})
        tk::ShowControl(control, effects().shown);
}

void ToggleRotation() {
    // The box has already flipped when this runs; ShowSwitches puts it back if the effect did not
    // follow.
    SwitchRotation(tk::IsChecked(ids::RotationSwitch));
    ShowSwitches();
}

void ToggleEcho() {
    SwitchEcho(tk::IsChecked(ids::EchoSwitch));
    ShowSwitches();
}

void ToggleFlanger() {
    SwitchFlanger(tk::IsChecked(ids::FlangerSwitch));
    ShowSwitches();
}

void RotationSliderMoved() { SetRotationBar(tk::ControlValue(ids::RotationSlider)); }
void EchoSliderMoved() { SetEchoBar(tk::ControlValue(ids::EchoSlider)); }
void FlangerSliderMoved() { SetFlangerBar(tk::ControlValue(ids::FlangerSlider)); }

void RemoveAllEffects() {
    SwitchOffAllEffects();
    ShowSwitches();
}

void ShowEffectChanges() {
    if (shown.changed(effects().changes))
        ShowSwitches();
}
