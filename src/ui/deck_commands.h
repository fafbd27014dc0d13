// The main and cue players' commands: they read the library view, start, stop, seek or
// change a deck's volume, and say what came of it.
#pragma once

void PlaySelectedCommand();   // Enter, with the library list focused
void CueSelectedCommand();    // Ctrl+P
void StopMainCommand();       // Escape
void SeekMain(double seconds);
void SeekCue(double seconds);
void ChangeMasterVolume(float step);
void ChangeCueVolume(float step);
