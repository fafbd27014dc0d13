// What a station's metadata says is playing.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// At most 1000 bytes, up to the first zero byte; UTF-8 when the bytes are valid UTF-8, or
// UTF-8 whose characters cut short (a title cut to fit, our bound) are left out; else
// Latin-1 (older stations still send it).
QString DecodeTitleBytes(const QByteArray &raw);
// "Pas D'infos disponibles..." during an ad break, "En cours..." for an empty title, the
// StreamTitle on one line otherwise; empty when the text carries no title.
QString ExtractStreamTitle(const QString &raw);
// The title of a "Stream Title='" block (with a blank), which is remembered but not shown.
std::optional<QString> SpacedStreamTitle(const QString &raw);
