// The two output selectors: each lists the enabled, named devices and shows its deck's.
#pragma once

// Fill each selector from a fresh walk and show its deck's device.
void FillMainOutputSelector();
void FillCueOutputSelector();
void SwitchMainOutput();
void SwitchCueOutput();
// Timer 50: when the devices changed, each deck follows its card and both selectors
// are filled again.
void CheckDeviceChange();
// Every turn: both selectors filled again when a walk changed since.
void ShowDeviceChanges();
