#include "stream_title.h"

#include "base/strip_spaces.h"

#include <QStringDecoder>

namespace {

// The text after the first `marker`, up to a further one if any, cut before the first "';".
QString QuotedAfter(const QString &raw, const QString &marker) {
    const int start = raw.indexOf(marker) + marker.size();
    const int further = raw.indexOf(marker, start);
    QString quoted = raw.mid(start, further < 0 ? -1 : further - start);
    const int end = quoted.indexOf(QLatin1String("';"));
    return end < 0 ? quoted : quoted.left(end);
}

}  // namespace

QString DecodeTitleBytes(const QByteArray &raw) {
    QByteArray bytes = raw.left(1000);
    if (const int zero = bytes.indexOf('\0'); zero >= 0)
        bytes.truncate(zero);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

QString ExtractStreamTitle(const QString &raw) {
    if (raw.contains(QLatin1String("adbreak"), Qt::CaseInsensitive))
        return QStringLiteral("Pas D'infos disponibles...");
    const QString marker = QStringLiteral("StreamTitle='");
    if (!raw.contains(marker))
        return {};
    const QString title = base::StripSpaces(QuotedAfter(raw, marker).replace(QLatin1String("\r\n"), QLatin1String(" ")));
    return title.isEmpty() ? QStringLiteral("En cours...") : title;
}

std::optional<QString> SpacedStreamTitle(const QString &raw) {
    const QString marker = QStringLiteral("Stream Title='");
    if (!raw.contains(marker))
        return std::nullopt;
    return QuotedAfter(raw, marker);
}
