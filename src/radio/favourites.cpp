#include "favourites.h"

#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "ui/ids.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// Nothing while the file on disk does not parse: nothing may then overwrite it.
std::optional<QJsonArray> favourites;

void ReportInvalid() { tk::MessageBox(QStringLiteral("Erreur"), QStringLiteral("radio-user.json invalide")); }

// Through a new file renamed over the old one: a failed or cut save leaves the old file.
QString Save(const QJsonArray &document) {
    QSaveFile file(FavouritesFilePath());
    const QByteArray bytes = FormatFavourites(document);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return {};
}

// Saves the changed document; on failure says why and goes back to what the file holds.
bool Commit(const QJsonArray &changed) {
    if (const QString error = Save(changed); !error.isEmpty()) {
        tk::MessageBox(QStringLiteral("Erreur"), QStringLiteral("Impossible d'enregistrer radio-user.json : %1").arg(error));
        QFile file(FavouritesFilePath());
        favourites = file.open(QIODevice::ReadOnly) ? ParseFavourites(file.readAll()) : std::nullopt;
        FillFavouritesList();
        return false;
    }
    favourites = changed;
    return true;
}

}  // namespace

QString FavouritesFilePath() {
    static const QString path = QDir::current().filePath(QStringLiteral("radio-user.json"));
    return path;
}

void LoadFavourites() {
    QFile file(FavouritesFilePath());
    if (file.size() > 0) {
        favourites = file.open(QIODevice::ReadOnly) ? ParseFavourites(file.readAll()) : std::nullopt;
        if (!favourites)
            ReportInvalid();
        return;
    }
    favourites = QJsonArray();
    Save(*favourites);
}

void FillFavouritesList() {
    for (int list : {ids::FavouritesList, ids::FavouritesEditorList}) {
        tk::ListClear(list);
        for (int row = 0; row < FavouriteCount(); ++row) {
            // A favourite written without a name by hand is shown by its address, not as a blank.
            const Favourite f = FavouriteAt(*favourites, row);
            tk::ListAddRow(list, {f.name.isEmpty() ? f.url : f.name});
        }
        if (tk::ListCount(list) > 0)
            tk::ListSelect(list, 0);
    }
}

void AddFavourite(const QString &name, const QString &url) {
    if (name.isEmpty() || url.isEmpty()) {
        tk::MessageBox(QStringLiteral("Erreur"), QStringLiteral("Nom ou URL vide"));
        return;
    }
    if (!favourites)
        return ReportInvalid();
    if (!Commit(WithFavourite(*favourites, {name, url})))
        return;
    tk::MessageBox(QStringLiteral("OK"), QStringLiteral("Favori ajouté"));
    FillFavouritesList();
}

std::optional<Favourite> GetFavourite(int row) {
    if (row < 0 || row >= FavouriteCount())
        return std::nullopt;
    return FavouriteAt(*favourites, row);
}

int FavouriteCount() { return favourites ? int(favourites->size()) : 0; }

bool ReplaceFavourite(int row, const Favourite &favourite) {
    if (row < 0 || row >= FavouriteCount())
        return false;
    QJsonArray changed = *favourites;
    QJsonObject entry = changed.at(row).toObject();
    entry[QStringLiteral("nom")] = favourite.name;
    entry[QStringLiteral("url")] = favourite.url;
    changed[row] = entry;
    if (!Commit(changed))
        return false;
    FillFavouritesList();
    return true;
}

bool RemoveFavourite(int row) {
    if (row < 0 || row >= FavouriteCount())
        return false;
    QJsonArray changed = *favourites;
    changed.removeAt(row);
    if (!Commit(changed))
        return false;
    FillFavouritesList();
    return true;
}
