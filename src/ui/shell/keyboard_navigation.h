// Walking the lists from the keyboard: Up/Down/Home/End, the search field, the first-letter jump.
#pragma once

#include "ui/shell/command.h"

#include <QString>

// The previous, next, first or last row of the library list, from another control.
void NavigateCommand(Command command);
// Selects the first library row whose artist begins with `text`, case and accents aside
// (base::StartsWithFolded), and tells it; a row found again, still selected, is not told again.
void PrefixSearch(const QString &text);
// Selects the first library row whose artist begins with the typed character, accents aside.
void FirstLetterJump(char16_t code);
