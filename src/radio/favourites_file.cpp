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
    // Held as a save writes it: Qt keeps a member name's leading U+FEFF in a parsed document
    // ("\uFEFFurl" is not "url") but writes the name without it, so a favourite without an
    // address would gain one at the next save.
    return QJsonDocument::fromJson(QJsonDocument(document.array()).toJson(QJsonDocument::Compact)).array();
}

QByteArray FormatFavourites(const QJsonArray &favourites) {
    return QJsonDocument(favourites).toJson(QJsonDocument::Indented);
}

Favourite FavouriteAt(const QJsonArray &favourites, int index) {
    const QJsonValue entry = favourites.at(index);
    return {entry[QLatin1String("nom")].toString(), entry[QLatin1String("url")].toString()};
}

QJsonArray WithFavourite(QJsonArray favourites, const Favourite &added) {
    favourites.append(QJsonObject{{QStringLiteral("nom"), added.name}, {QStringLiteral("url"), added.url}});
    return favourites;
}
