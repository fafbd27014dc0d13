// A station's metadata on any bytes, as the radio reads it for its title field: at most
// 1000 characters up to the first zero byte; the title shown is one of the two fixed
// texts or a StreamTitle cut before "';", on one line for CR LF, without blanks around
// it; the remembered "Stream Title='" cut holds no "';" either.
#include "fuzz_check.h"
#include "radio/stream_title.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString raw = DecodeTitleBytes(bytes);
    FUZZ_CHECK(raw.size() <= 1000 && !raw.contains(QChar(0)));

    const QString title = ExtractStreamTitle(raw);
    const bool adBreak = raw.contains(QLatin1String("adbreak"), Qt::CaseInsensitive);
    if (adBreak) {
        FUZZ_CHECK(title == QStringLiteral("Pas D'infos disponibles..."));
    } else if (!raw.contains(QLatin1String("StreamTitle='"))) {
        FUZZ_CHECK(title.isEmpty());
    } else {
        FUZZ_CHECK(!title.isEmpty() && title.size() <= raw.size());
        FUZZ_CHECK(!title.contains(QLatin1String("';")) && !title.contains(QLatin1String("\r\n")));
        FUZZ_CHECK(!title.startsWith(QLatin1Char(' ')) && !title.endsWith(QLatin1Char(' ')));
    }

    const std::optional<QString> spaced = SpacedStreamTitle(raw);
    FUZZ_CHECK(spaced.has_value() == raw.contains(QLatin1String("Stream Title='")));
    if (spaced)
        FUZZ_CHECK(!spaced->contains(QLatin1String("';")) && spaced->size() < raw.size());
    return 0;
}
