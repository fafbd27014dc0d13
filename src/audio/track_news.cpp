/*
 * Builds the spoken text from trimmed tags, so an artist or title of blanks counts as missing.
 */
#include "audio/track_news.h"

#include "library/track_import.h"

QString TrackNews(const QString &artist, const QString &title, const QString &path) {
    const QString a = artist.trimmed();
    const QString t = title.trimmed();
    if (!t.isEmpty())
        return a.isEmpty() ? t : a + QStringLiteral(" – ") + t;
    return FileNamePart(path);
}
