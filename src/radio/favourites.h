// The user's favourite stations, kept in radio-user.json in the folder the player was
// started from.
#pragma once

#include "radio/favourites_file.h"

#include <optional>

// Fixed at the first call; start-up makes it.
QString FavouritesFilePath();

void LoadFavourites();
// The radio window's favourites list, and the manager's when it is open.
void FillFavouritesList();
void AddFavourite(const QString &name, const QString &url);
// The favourite shown at `row` of the favourites list; nothing for a row without one.
std::optional<Favourite> GetFavourite(int row);
int FavouriteCount();
// Both save at once; false (after saying why) when the file could not be written.
bool ReplaceFavourite(int row, const Favourite &favourite);
bool RemoveFavourite(int row);
