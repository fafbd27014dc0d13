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

// The bytes without the UTF-8 sequences cut short (by the station's block, by our bound):
// nothing when they are not UTF-8 cut so. A lead byte alone (0xE9 before a blank) is as
// likely a Latin-1 letter: the text is taken as cut UTF-8 only when some other sequence
// says it is UTF-8, a whole one or a cut one that kept a continuation byte.
std::optional<QByteArray> WithoutCutSequences(const QByteArray &bytes) {
    QByteArray whole;
    whole.reserve(bytes.size());
    bool utf8Seen = false;
    for (qsizetype i = 0; i < bytes.size();) {
        const auto lead = uchar(bytes[i]);
        const int length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                                                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                                                   : 0;
        if (length == 0)
            return std::nullopt;
        int continuations = 0;
        while (continuations < length - 1 && i + 1 + continuations < bytes.size() &&
               (uchar(bytes[i + 1 + continuations]) & 0xC0) == 0x80)
            ++continuations;
        if (continuations == length - 1) {
            const QByteArray sequence = bytes.mid(i, length);
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            (void)QString(utf8(sequence));
            if (utf8.hasError())
                return std::nullopt;
            utf8Seen = utf8Seen || length > 1;
            whole += sequence;
        } else if (continuations > 0) {
            utf8Seen = true;
        }
        i += 1 + continuations;
    }
    if (!utf8Seen)
        return std::nullopt;
    return whole;
}

}  // namespace

QString DecodeTitleBytes(const QByteArray &raw) {
    QByteArray bytes = raw.left(1000);
    if (const int zero = bytes.indexOf('\0'); zero >= 0)
        bytes.truncate(zero);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    if (std::optional<QByteArray> whole = WithoutCutSequences(bytes))
        return QString::fromUtf8(*whole);
    return QString::fromLatin1(bytes);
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
