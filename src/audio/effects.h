// The three live effects of the main player.
#pragma once

void InitEffects();
void EffectsSwitchClicked();
void ToggleRotation();
void ToggleEcho();
void ToggleFlanger();
void RotationSliderMoved();
void EchoSliderMoved();
void FlangerSliderMoved();
void RemoveAllEffects();
