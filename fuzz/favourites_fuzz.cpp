// The favourites file reader on any bytes (radio-user.json as a user's editor left it):
// a byte-order mark or a root other than an array is refused; what is read survives a
// save and a read unchanged, members we do not read included; an added favourite comes
// back last with its name and address.
#include "fuzz_check.h"
#include "radio/favourites_file.h"

#include <QJsonObject>
#include <cstdint>

namespace {

// One instance for each place a value is found in a favourite.
template <int Where>
int Kind(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: return 1;
    case QJsonValue::Bool: return 2;
    case QJsonValue::Double: return 3;
    case QJsonValue::String: return value.toString().isEmpty() ? 4 : 5;
    case QJsonValue::Array: return 6;
    case QJsonValue::Object: return 7;
    default: return 0;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QJsonArray> favourites = ParseFavourites(bytes);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        FUZZ_CHECK(!favourites);
    if (!favourites)
        return 0;
    // Qt's reader is not instrumented: branching on the kinds of what it read gives the
    // fuzzer features that keep varied documents in its corpus.
    int kinds = 0;
    for (const QJsonValue &entry : *favourites) {
        kinds += Kind<0>(entry);
        const QJsonObject object = entry.toObject();
        kinds += Kind<1>(object.value(QLatin1String("nom"))) + Kind<2>(object.value(QLatin1String("url")));
        for (auto member = object.begin(); member != object.end(); ++member)
            if (member.key() != QLatin1String("nom") && member.key() != QLatin1String("url"))
                kinds += Kind<3>(member.value());
    }
    FUZZ_CHECK(kinds >= 0);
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
