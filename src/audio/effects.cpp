#include "effects.h"

#include "toolkit/controls.h"
#include "ui/ids.h"

void InitEffects() {}

// The switch only shows or hides the six effect controls; running effects are left alone.
void EffectsSwitchClicked() {
    bool on = tk::IsChecked(ids::EffectsSwitch);
    for (int control : {ids::RotationSwitch, ids::EchoSwitch, ids::FlangerSwitch, ids::RotationSlider,
                        ids::EchoSlider, ids::FlangerSlider})
        tk::ShowControl(control, on);
}

// The effect routines come with the effects work still to come; until then these do nothing.
void ToggleRotation() {}
void ToggleEcho() {}
void ToggleFlanger() {}
void RotationSliderMoved() {}
void EchoSliderMoved() {}
void FlangerSliderMoved() {}
void RemoveAllEffects() {}
