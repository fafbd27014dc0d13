// The three live effects of the main player: which are on, where each bar stands, and
// whether their controls are shown. The parameters themselves live in mainEffects().
#pragma once

#include "base/counted.h"

#include <cstdint>

struct EffectsState {
    bool shown = false;  // the six controls
    bool rotationOn = false;
    bool echoOn = false;
    bool flangerOn = false;
    // The bars, 0 to 100.
    int rotationBar = 0;
    int echoBar = 0;
    int flangerBar = 0;
    // Counts the changes of the switches, the ones the player makes by itself included.
    base::ChangeCount changes;
};

// UI thread only; the routines read their parameters from mainEffects().
const EffectsState &effects();

void InitEffects();
// Only shows or hides the controls; running effects are left alone.
void SetEffectsShown(bool shown);
void SwitchRotation(bool on);
void SwitchEcho(bool on);
void SwitchFlanger(bool on);
void SetRotationBar(int value);
void SetEchoBar(int value);
void SetFlangerBar(int value);
// Before the main player moves to another card: every switch goes off and the routines
// leave the channel. The bar positions and the parameters stay.
void SwitchOffAllEffects();
