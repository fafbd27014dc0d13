/*
 * Narrows two indexes past the outer spaces, then copies what lies between.
 */
#include "base/strip_spaces.h"

namespace base {

QString StripSpaces(const QString &text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin] == QLatin1Char(' '))
        ++begin;
    // In all-space text begin already equals end, so the result is empty.
    while (end > begin && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

}  // namespace base
