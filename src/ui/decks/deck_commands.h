// The main and cue players' commands: they read the library view, start, stop, seek or
// change a deck's volume, and say what came of it.
#pragma once

#include <QString>

void PlaySelectedCommand();   // Enter, with the library list focused
// Enter's work wherever the focus is: the selected library row starts on the main player.
void PlaySelectedRow();
void PauseMainCommand();      // Ctrl+Space: pauses, or plays on from the pause
// A file from outside the window starts on the main player; false, with nothing changed,
// when it cannot be opened.
bool PlayFileFromOutside(const QString &path);
void CueSelectedCommand();    // Ctrl+P
void StopMainCommand();       // Escape
void SeekMain(double seconds);
// To `seconds` within the main player's track.
void SeekMainTo(double seconds);
void SeekCue(double seconds);
void ChangeMasterVolume(float step);
void SetMasterVolume(float volume);
void ChangeCueVolume(float step);
