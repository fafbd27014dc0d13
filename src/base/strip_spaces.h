#pragma once

#include <QString>

namespace base {

// Strips the space character only from both ends: a tab belongs to an M3U path, and
// playlist names are stripped as typed.
QString StripSpaces(const QString &text);

}  // namespace base
