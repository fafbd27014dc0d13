// The M3U reader on any bytes (BOM, Latin-1, relative lines, CR/LF mixes, long
// lines): every path it gives is a stripped, non-comment single line, and what
// the writer writes of those paths reads back as the same paths.
#include "fuzz_check.h"
#include "playlists/m3u.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList resolved = ParseM3u(bytes, QStringLiteral("/home/user/Musique/Listes"));
    const QStringList asWritten = ParseM3u(bytes, QString());
    FUZZ_CHECK(resolved.size() == asWritten.size());
    FUZZ_CHECK(asWritten.size() <= bytes.count('\n') + bytes.count('\r') + 1);
    std::vector<M3uTrack> tracks;
    for (const QString &path : asWritten) {
        FUZZ_CHECK(!path.isEmpty() && !path.startsWith(QLatin1Char('#')));
        FUZZ_CHECK(!path.startsWith(QLatin1Char(' ')) && !path.endsWith(QLatin1Char(' ')));
        FUZZ_CHECK(!path.contains(QLatin1Char('\n')) && !path.contains(QLatin1Char('\r')));
        tracks.push_back({QString(), QString(), path});
    }
    FUZZ_CHECK(ParseM3u(FormatM3u(tracks), QString()) == asWritten);
    return 0;
}
