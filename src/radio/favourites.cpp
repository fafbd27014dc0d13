/*
 * Holds the favourites as one JSON array in memory and writes the whole array to disk at each
 * change. LoadFavourites has to run first: until then no array is held, so adding is refused and
 * there are no rows to read, replace or remove. A change is made on a copy, which Commit saves
 * before it takes the place of the array held.
 */
#include "favourites.h"

#include "base/file_rewrite.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>

namespace {

// Nothing while the file on disk does not parse: nothing may then overwrite it. UI thread
// only.
std::optional<QJsonArray> favourites;

const QString kInvalid = QStringLiteral("radio-user.json invalide");

// Through a new file renamed over the old one: a failed or cut save leaves the old file.
// The reason when it failed.
QString Save(const QJsonArray &document) {
    return base::ReplaceFile(FavouritesFilePath(), FormatFavourites(document)).value_or(QString());
}

// Saves the changed document; on failure goes back to what the file holds.
FavouriteChange Commit(const QJsonArray &changed) {
    if (const QString error = Save(changed); !error.isEmpty()) {
        QFile file(FavouritesFilePath());
        // If the file cannot be read back either, nothing is held any more, and AddFavourite
        // refuses until a later load succeeds.
        favourites = file.open(QIODevice::ReadOnly) ? ParseFavourites(file.readAll()) : std::nullopt;
        return {false, true, base::SaveFailureText(error, QStringLiteral("des favoris"))};
    }
    favourites = changed;
    return {true, true, {}};
}

}  // namespace

QString FavouritesFilePath() {
    static const QString path = QDir::current().filePath(QStringLiteral("radio-user.json"));
    return path;
}

std::optional<QString> LoadFavourites() {
    QFile file(FavouritesFilePath());
    // The size is 0 for a missing file as for an empty one, so both get the new array below.
    if (file.size() > 0) {
        favourites = file.open(QIODevice::ReadOnly) ? ParseFavourites(file.readAll()) : std::nullopt;
        if (!favourites)
            return kInvalid;
        return std::nullopt;
    }
    favourites = QJsonArray();
    Save(*favourites);
    return std::nullopt;
}

QStringList FavouriteNames() {
    QStringList names;
    // With nothing loaded the count is 0, so the loop never dereferences an absent array.
    for (int row = 0; row < FavouriteCount(); ++row) {
        const Favourite f = FavouriteAt(*favourites, row);
        names << (f.name.isEmpty() ? f.url : f.name);
    }
    return names;
}

FavouriteChange AddFavourite(const QString &name, const QString &url) { return AddFavourite(Favourite{name, url, {}, {}}); }

FavouriteChange AddFavourite(const Favourite &favourite) {
    if (favourite.name.isEmpty() || favourite.url.isEmpty())
        return {false, false, QStringLiteral("Nom ou URL vide")};
    if (!favourites)
        return {false, false, kInvalid};
    return Commit(WithFavourite(*favourites, favourite));
}

std::optional<Favourite> GetFavourite(int row) {
    if (row < 0 || row >= FavouriteCount())
        return std::nullopt;
    return FavouriteAt(*favourites, row);
}

int FavouriteCount() { return favourites ? int(favourites->size()) : 0; }

FavouriteChange ReplaceFavourite(int row, const Favourite &favourite) {
    if (row < 0 || row >= FavouriteCount())
        return {};
    QJsonArray changed = *favourites;
    // The entry is edited, not rebuilt, so its other members keep their values.
    QJsonObject entry = changed.at(row).toObject();
    entry[QStringLiteral("nom")] = favourite.name;
    entry[QStringLiteral("url")] = favourite.url;
    changed[row] = entry;
    return Commit(changed);
}

FavouriteChange RemoveFavourite(int row) {
    if (row < 0 || row >= FavouriteCount())
        return {};
    QJsonArray changed = *favourites;
    changed.removeAt(row);
    return Commit(changed);
}
