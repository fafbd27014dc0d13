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
    return document.array();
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
