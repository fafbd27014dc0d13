// The favourites manager: the favourites listed, and edited with their name and address.
#pragma once

#include "radio/favourites_file.h"

#include <QString>

void OpenFavouritesManager();
// Escape, Ctrl+W or its close box: the manager closes alone and the keyboard goes back to
// the radio window's favourites list, which shows what the manager left.
void CloseFavouritesManager();
// The events of its controls.
void FavouriteChosenForEditing();
void AddFavouriteFromEditor();
void ChangeChosenFavourite();
void RemoveChosenFavourite();  // also Delete on a row of its list

// The radio window's favourites list, and the manager's when it is open.
void FillFavouritesLists();
// Adds a favourite and says so, or says why not; the lists show what the file holds.
void AddToFavourites(const QString &name, const QString &url);
void AddToFavourites(const Favourite &favourite);
