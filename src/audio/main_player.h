// The main player and the cue player.
#pragma once

#include <QString>

void PlaySelectedCommand();   // Enter, with the library list focused
void CueSelectedCommand();    // Ctrl+P
void StopMainCommand();       // Escape
void StopMainPlayer();
void SeekMain(double seconds);
void SeekCue(double seconds);
void ChangeMasterVolume(float step);
void ChangeCueVolume(float step);
void UpdateTimeDisplay();
