// The output device of each deck and the two selectors that choose them. A deck follows
// its card by name, since numbers move when a card is unplugged.
#pragma once

#include "audio/deck.h"

#include <QString>

QString BuildDeviceSignature();
// Timer 50: when the devices changed, each deck follows its card and both selectors
// are refilled.
void CheckDeviceChange();
// Fill each selector with the enabled, named devices and show its deck's device.
void FillMainOutputSelector();
void FillCueOutputSelector();
void SwitchMainOutput();
void SwitchCueOutput();

// Makes the deck's device current, opening it when needed. The main player falls back to
// the default output; the cue player plays on its own card or nowhere. False: no device.
bool SelectDeckDevice(DeckId id);
// The cue player's card is in the last walk (the default output always is).
bool CueCardPresent();
// Every turn: a main player stopped short of its end by its card going away goes on
// from there, on the default output unless its card is back.
void FollowLostMainCard();
