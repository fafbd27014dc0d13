#include "main_player.h"

// The decks' playback is built on top of the engine by the player work still to come;
// until then these commands are accepted and do nothing.
void PlaySelectedCommand() {}
void CueSelectedCommand() {}
void StopMainCommand() {}
void StopMainPlayer() {}
void SeekMain(double) {}
void SeekCue(double) {}
void ChangeMasterVolume(float) {}
void ChangeCueVolume(float) {}
void UpdateTimeDisplay() {}
