// The automix's two choices in the "Lecture" menu, and the measuring's progress on demand.
#pragma once

#include <QString>

void ToggleSkipSilences();
void ToggleLevelLoudness();
// "Analyse : 1 200 morceaux sur 20 000"; returns what it said.
QString SpeakMeasureProgress();
// The menu's check marks as the choices stand (after the menus are built).
void ShowAutomixChoices();
// "1 200": French thousands, as the screen reader reads a number.
QString FrenchCount(int n);
