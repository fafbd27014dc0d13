// The keyboard help: every key of the player, one line each, in a read-only text that a
// screen reader reads line by line. Escape closes it.
#pragma once

#include <QStringList>

// `lines`: what the command table says of its keys (KeyboardHelpLines).
void OpenKeyboardHelp(const QStringList &lines);
void CloseKeyboardHelp();
