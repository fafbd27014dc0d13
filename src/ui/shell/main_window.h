// The main window: its controls, menus and shortcuts, built in start-up's order.
#pragma once

#include <QString>

inline constexpr const char *kVersionText = "1.2";

void OpenMainWindow();
// Timers, title and every control but the output selectors.
void CreateMainWindowControls();
// The two output selectors with their labels, filled, showing the decks' devices.
void CreateOutputSelectors();
// Lays the controls out once they and the menus exist, and gives the window the size and
// state the user left it in.
void LayOutMainWindow();
// Keeps the window's size and state when the user changed them; once a turn.
void NoteMainWindowShape();
// The first five menus and the window's shortcuts.
void CreateMainMenus();
// "Gestion  audio" and "A Propos", added once the window is active.
void AppendLateMenus();
