#include "favourites_file.h"

#include <QJsonDocument>
#include <QJsonObject>

std::optional<QJsonArray> ParseFavourites(const QByteArray &text) {
    // Qt's reader would skip the mark.
    if (text.startsWith("\xEF\xBB\xBF"))
        return std::nullopt;
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    // Held as a save writes it. Qt keeps a text's leading U+FEFF in a parsed document but
    // gives the text back without it, one at a time ("\uFEFFurl" is not "url" until saved,
    // when a favourite without an address would gain one): the document is read as saved
    // until that settles. One that keeps changing is refused, as a byte-order mark is.
    QByteArray saved = QJsonDocument(document.array()).toJson(QJsonDocument::Compact);
    for (int round = 0; round < 4; ++round) {
        QJsonArray settled = QJsonDocument::fromJson(saved).array();
        QByteArray again = QJsonDocument(settled).toJson(QJsonDocument::Compact);
        if (again == saved)
            return settled;
        saved = std::move(again);
    }
    return std::nullopt;
}

QByteArray FormatFavourites(const QJsonArray &favourites) {
    return QJsonDocument(favourites).toJson(QJsonDocument::Indented);
}

Favourite FavouriteAt(const QJsonArray &favourites, int index) {
    const QJsonValue entry = favourites.at(index);
    return {entry[QLatin1String("nom")].toString(), entry[QLatin1String("url")].toString(),
            entry[QLatin1String("codec")].toString(), entry[QLatin1String("id")].toString()};
}

QJsonArray WithFavourite(QJsonArray favourites, const Favourite &added) {
    QJsonObject entry{{QStringLiteral("nom"), added.name}, {QStringLiteral("url"), added.url}};
    // Only what is known: a favourite added by hand stays as older versions wrote it.
    if (!added.codec.isEmpty())
        entry[QStringLiteral("codec")] = added.codec;
    if (!added.id.isEmpty())
        entry[QStringLiteral("id")] = added.id;
    favourites.append(entry);
    return favourites;
}
