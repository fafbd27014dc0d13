// The user's favourite stations, kept in radio-user.json in the folder the player was
// started from. The views list them with FavouriteNames and show what a change returns.
#pragma once

#include "radio/favourites_file.h"

#include <QStringList>
#include <optional>

// Fixed at the first call; start-up makes it.
QString FavouritesFilePath();

// Reads the file, or makes it when missing or empty. The message when it does not read as
// favourites: it is then never overwritten.
std::optional<QString> LoadFavourites();
// As the lists show them: a favourite written without a name by hand by its address.
QStringList FavouriteNames();
// The favourite at `row`; nothing for a row without one.
std::optional<Favourite> GetFavourite(int row);
int FavouriteCount();

// What a change of the favourites did.
struct FavouriteChange {
    bool saved = false;
    // The favourites held changed (saved, or read back after a failed save): the lists
    // show them again.
    bool changed = false;
    // Why it was refused or failed, for a box; empty when there is nothing to say.
    QString error;
};
// Each saves at once, through a new file renamed over the old one.
FavouriteChange AddFavourite(const QString &name, const QString &url);
FavouriteChange AddFavourite(const Favourite &favourite);
FavouriteChange ReplaceFavourite(int row, const Favourite &favourite);
FavouriteChange RemoveFavourite(int row);
