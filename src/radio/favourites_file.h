// The favourites file: a JSON array of {"nom", "url"} objects, in display order. The whole
// document is kept and written back, so members we do not read survive a save.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <optional>

struct Favourite {
    QString name;
    QString url;
};

// Strict: no byte-order mark, and the root must be an array (anything else would be lost
// by the next save). Nothing when the text does not qualify, nor when its texts begin
// with more byte-order marks than a few saves would take away.
std::optional<QJsonArray> ParseFavourites(const QByteArray &text);
// Pretty-printed UTF-8.
QByteArray FormatFavourites(const QJsonArray &favourites);
// A member that is not a string reads as empty.
Favourite FavouriteAt(const QJsonArray &favourites, int index);
QJsonArray WithFavourite(QJsonArray favourites, const Favourite &added);
