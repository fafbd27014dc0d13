// The library's tag reader (TagLib over our own descriptor) on any bytes, the first byte
// choosing the name's extension, so every format's reader is reached: texts come back valid
// UTF-8 without a byte order mark, numbers and gains within what the library stores.
#include "fuzz_check.h"
#include "library/tag_library.h"

#include <QByteArrayView>
#include <QString>
#include <cmath>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void CheckText(const QByteArray &text) {
    FUZZ_CHECK(QByteArrayView(text).isValidUtf8());
    FUZZ_CHECK(!text.startsWith("\xEF\xBB\xBF"));
}

void CheckGain(double gain) {
    FUZZ_CHECK(std::isnan(gain) || std::isfinite(gain));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    static const char *const kExtensions[] = {"mp3", "m4a", "wav", "ogg", "oga", "opus", "flac", "aif", "aiff", "wv"};
    static const bool loaded = LoadTagLibrary();
    FUZZ_CHECK(loaded);
    if (size < 1)
        return 0;
    const int fd = memfd_create("tags", MFD_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    const std::size_t body = size - 1;
    FUZZ_CHECK(write(fd, data + 1, body) == ssize_t(body));
    const QString name = QStringLiteral("fuzz.") + QString::fromLatin1(kExtensions[data[0] % std::size(kExtensions)]);
    const FileTags tags = ReadTagsFrom(fd, name);
    close(fd);
    if (!tags.opened)
        return 0;
    for (const QByteArray *text : {&tags.title, &tags.artist, &tags.album, &tags.extra.albumArtist, &tags.extra.genre})
        CheckText(*text);
    FUZZ_CHECK(tags.hasTitle || tags.title.isEmpty());
    for (int number : {tags.extra.trackNumber, tags.extra.discNumber, tags.extra.year})
        FUZZ_CHECK(number >= 0 && number < 1000000000);
    for (double gain : {tags.extra.trackGain, tags.extra.trackPeak, tags.extra.albumGain, tags.extra.albumPeak})
        CheckGain(gain);
    FUZZ_CHECK(tags.lengthSeconds >= -1);
    return 0;
}
