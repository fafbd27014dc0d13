// The order of names as French speakers sort them ("Émeric" among the E's, "Œuvre" with "oeuvre"),
// as the system's collation for fr_FR gives it (QCollator, over ICU).
#pragma once

#include <QByteArrayView>

namespace base {

// Negative when UTF-8 text `a` comes before `b`, 0 when the collation sees them as equal,
// positive after. Safe on any thread (each keeps its own collator).
int CompareFrench(QByteArrayView a, QByteArrayView b);

}  // namespace base
