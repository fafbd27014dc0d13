// Times as a screen reader should say them, in French words rather than a clock text.
#pragma once

#include <QString>

// A number of whole seconds: 45 -> "45 secondes", 80 -> "1 minute 20", 120 -> "2 minutes",
// 3725 -> "1 heure 2 minutes 5 secondes". Below 0 reads as 0.
QString SpokenTime(long long seconds);
