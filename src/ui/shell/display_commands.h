// The "Affichage" menu's zoom and contrast: chosen there, kept by the settings file, and
// applied to every window at start.
#pragma once

// At start, before the windows open: the zoom read from the settings, and high contrast as
// chosen, or as the desktop asks when it never was.
void ApplyDisplayChoices();
// The check marks of "Contraste élevé" and "Contraste élevé inversé" as they are.
void ShowDisplayChoices();
void ZoomInCommand();
void ZoomOutCommand();
void ZoomResetCommand();
void ToggleHighContrastCommand();     // light text on black
void ToggleReverseContrastCommand();  // dark text on white
