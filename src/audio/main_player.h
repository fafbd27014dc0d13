// The main player and the cue player.
#pragma once

#include <QString>

void PlaySelectedCommand();   // Enter, with the library list focused
void CueSelectedCommand();    // Ctrl+P
void StopMainCommand();       // Escape
// `shownText` goes to the now-playing field, `news` to the screen reader.
void StartMainTrack(const QString &path, const QString &shownText, const QString &news);
void ToggleCueTrack(const QString &path, const QString &shownText, const QString &news);
void StopMainPlayer();
void SeekMain(double seconds);
void SeekCue(double seconds);
void ChangeMasterVolume(float step);
void ChangeCueVolume(float step);
void ApplyMasterVolume();
void ApplyCueVolume();
// Every turn of the main loop: the main player's remaining time.
void UpdateTimeDisplay();
