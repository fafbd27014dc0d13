// Times as a screen reader should say them, in French words rather than a clock text.
#pragma once

#include <QString>

// A number of whole seconds: 45 -> "45 secondes", 80 -> "1 minute 20", 120 -> "2 minutes",
// 3725 -> "1 heure 2 minutes 5 secondes". Below 0 reads as 0.
QString SpokenTime(long long seconds);

// A length of time said in full words, every unit named, as the on-demand answers say it:
// 125.7 -> "2 minutes 5 secondes", 3720 -> "1 heure 2 minutes". Truncated to the second, as
// the time display counts; above 0 and below one second: "moins d'une seconde". Below 0
// reads as 0; NaN and infinities: "durée inconnue".
QString SpokenDuration(double seconds);
