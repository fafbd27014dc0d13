// The favourites file reader on any bytes (radio-user.json as a user's editor left it):
// a byte-order mark or a root other than an array is refused; what is read survives a
// save and a read unchanged, members we do not read included; an added favourite comes
// back last with its name and address.
#include "fuzz_check.h"
#include "radio/favourites_file.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QJsonArray> favourites = ParseFavourites(bytes);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        FUZZ_CHECK(!favourites);
    if (!favourites)
        return 0;
    const std::optional<QJsonArray> again = ParseFavourites(FormatFavourites(*favourites));
    FUZZ_CHECK(again && *again == *favourites);

    // The input's text as a favourite's name and address.
    const QString text = QString::fromUtf8(bytes.left(64));
    const QJsonArray added = WithFavourite(*favourites, {text, text});
    const std::optional<QJsonArray> withIt = ParseFavourites(FormatFavourites(added));
    FUZZ_CHECK(withIt && withIt->size() == favourites->size() + 1);
    const Favourite last = FavouriteAt(*withIt, int(withIt->size()) - 1);
    FUZZ_CHECK(last.name == text && last.url == text);
    return 0;
}
