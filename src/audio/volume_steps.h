// The volumes of the decks and the radio: what the engine is given, a step, and its
// spoken percentage.
#pragma once

#include <QString>

// Within 0 to 1. A volume that is not a number (hand-edited settings) is heard at full,
// since the engine refuses it and leaves the stream at its own volume.
float AudibleVolume(float volume);
// `volume` moved by `step`, within 0 to 1; a result that is not a number is 0, as the
// radio's steps always did.
float StepVolume(float volume, float step);
// "85 %".
QString VolumePercent(float volume);
