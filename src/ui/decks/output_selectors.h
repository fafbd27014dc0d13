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
// Every turn: the outputs' news said (the sound server, a deck's card gone or back), and
// both selectors filled again when a walk changed since.
void ShowDeviceChanges();
