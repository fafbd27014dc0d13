// The effect controls of the main window: the switch that shows them, three switches and
// three bars. Each handler hands what the control says to the player's effects.
#pragma once

void EffectsSwitchClicked();
void ToggleRotation();
void ToggleEcho();
void ToggleFlanger();
void RotationSliderMoved();
void EchoSliderMoved();
void FlangerSliderMoved();
// Before the main player moves to another card: the switches go off, without a control
// event; the bars stay where they are.
void RemoveAllEffects();
// Every turn: the switches follow the effects when the player changed them by itself.
void ShowEffectChanges();
