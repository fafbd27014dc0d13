// What the main window shows of the decks: the now-playing field and the time display.
// Texts are set only when they change, so a screen reader is not told the same text
// a hundred times a second.
#pragma once

#include <QString>

// The decks' display as a command left it: the now-playing field, then `news` said
// (none when empty), then the time display's set text.
void ShowDeckDisplay(const QString &news = {});
// Every turn: "Temps restant : " and the main player's remaining time while it sounds.
void UpdateTimeDisplay();
// Every turn, after CheckAutomix: what the player changed by itself (the output selectors
// after a device change, the effect switches, the automix list, the decks' display and
// news), then the remaining time.
void UpdateDeckViews();
