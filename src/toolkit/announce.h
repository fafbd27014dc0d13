// Tells the screen reader a short news text (a deck's new track, a new volume) without
// moving the keyboard focus.
#pragma once

#include <QString>

namespace tk {

void Announce(const QString &text);
// A test seam: `witness` is told every announcement too, with or without a screen reader;
// nullptr: nobody but the screen reader. UI thread only.
void SetAnnouncementWitness(void (*witness)(const QString &text));

}  // namespace tk
