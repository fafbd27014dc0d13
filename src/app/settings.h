// The settings file: decks' devices and volumes, radio volume, and the speech and display
// choices that differ from their defaults.
#pragma once

#include <QString>
#include <optional>

QString SettingsFilePath();

void ReadSettings();
// Writes the file when its content differs from what it should hold, through a new
// file renamed over the old one, so the file always holds the values of the last turn.
// Nothing when the file holds them, else what to tell the user ("Enregistrement des
// réglages impossible : disque plein"); the old file is then left whole.
std::optional<QString> WriteSettings();
