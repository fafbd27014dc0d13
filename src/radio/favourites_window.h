// The favourites manager: the favourites listed, and edited with their name and address.
#pragma once

void OpenFavouritesManager();
// The events of its controls.
void FavouriteChosenForEditing();
void AddFavouriteFromEditor();
void ChangeChosenFavourite();
void RemoveChosenFavourite();
