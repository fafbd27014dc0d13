// Tells the screen reader a short news text (a deck's new track, a new volume) without
// moving the keyboard focus.
#pragma once

#include <QString>

namespace tk {

void Announce(const QString &text);

}  // namespace tk
