/*
 * Turns M3U bytes into a list of paths and a list of tracks back into M3U bytes. Reading decodes
 * the whole text first, then cuts it into lines and resolves each path line against the playlist's
 * folder; writing builds the text and encodes it once at the end.
 */
#include "playlists/m3u.h"
#include "base/strip_spaces.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

QString DecodeText(QByteArray bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // One invalid sequence sends the whole file to Latin-1, so a valid two-byte "é" elsewhere in
    // it becomes two characters.
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

bool IsUrlOrDrivePath(const QString &path) {
    static const QRegularExpression pattern(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*://|[A-Za-z]:[\\\\/])"));
    return pattern.match(path).hasMatch();
}

// Players on Windows write relative paths with backslashes.
QString Resolve(const QString &line, const QString &m3uFolder) {
    if (m3uFolder.isEmpty() || !QDir::isRelativePath(line) || IsUrlOrDrivePath(line))
        return line;
    QString relative = line;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // In "/music/lists", the line "..\Rock\a.mp3" becomes "/music/Rock/a.mp3".
    return QDir::cleanPath(QDir(m3uFolder).filePath(relative));
}

}  // namespace

QStringList ParseM3u(const QByteArray &bytes, const QString &m3uFolder) {
    const QString text = DecodeText(bytes);
    QStringList paths;
    qsizetype start = 0;
    const qsizetype size = text.size();
    // The last line may lack a line end. With "a\n" a final pass at start = 2 finds an empty line,
    // which is passed over, and start = 3 ends the loop.
    while (start <= size) {
        qsizetype end = start;
        while (end < size && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r'))
            ++end;
        const QString line = base::StripSpaces(text.mid(start, end - start));
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            paths.push_back(Resolve(line, m3uFolder));
        if (end < size && text[end] == QLatin1Char('\r') && end + 1 < size && text[end + 1] == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
    return paths;
}

QByteArray FormatM3u(const std::vector<M3uTrack> &tracks) {
    QString text = QStringLiteral("#EXTM3U\r\n");
    for (const M3uTrack &track : tracks) {
        text += QStringLiteral("#EXTINF:0,") + track.artist + QStringLiteral(" - ") + track.title + QStringLiteral("\r\n");
        text += track.path + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}
