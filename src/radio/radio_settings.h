// The radio settings file, Ondelysradio.ini in the data folder: the version of the station
// directory last accepted. (The radio's volume lives in the player's settings file.)
#pragma once

#include <QString>
#include <optional>

QString RadioSettingsFilePath();

// Into radio().directoryVersion; a missing file or key leaves it as it was.
void ReadRadioVersion();
// Written only when its content differs, through a new file renamed over the old one.
// Nothing once written, else what to tell the user; the old file is then left whole.
std::optional<QString> WriteRadioVersion();
