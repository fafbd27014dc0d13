// The main window: its controls, menus and shortcuts, built in start-up's order.
#pragma once

#include <QString>

inline constexpr const char *kVersionText = "1.2";

void OpenMainWindow();
// Timers, title and every control but the output selectors.
void CreateMainWindowControls();
// The two output selectors with their labels, filled, showing the decks' devices.
void CreateOutputSelectors();
// The first five menus and the window's shortcuts.
void CreateMainMenus();
// "Gestion  audio" and "A Propos", added once the window is active.
void AppendLateMenus();
