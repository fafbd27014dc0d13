/*
 * Turns label and glob pairs, split at '|', into one Qt filter string.
 */
#include "base/file_pattern.h"

#include <QStringList>

namespace base {

QString QtNameFilters(const QString &pattern) {
    const QStringList parts = pattern.split('|');
    QStringList filters;
    // Steps by pairs; a last label without globs is dropped: "A|*.a|B" gives only "A (*.a)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString label = parts[i];
        if (int paren = label.indexOf('('); paren >= 0)
            label = label.left(paren);
        label = label.trimmed();
        QString globs = parts[i + 1];
        globs.replace(';', ' ');
        filters << QStringLiteral("%1 (%2)").arg(label, globs.simplified());
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace base
