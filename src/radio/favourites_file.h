// The favourites file: a JSON array of {"nom", "url"} objects, in display order; a favourite
// found in the public station search also keeps "codec" and "id" (the directory's station
// id), its "url" being the address the directory resolved, so it plays with no directory.
// The whole document is kept and written back, so members we do not read survive a save,
// and entries without the newer members read as before.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <optional>

struct Favourite {
    QString name;
    QString url;
    QString codec = {};  // empty when not known
    QString id = {};  // the public directory's station id; empty for the others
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
