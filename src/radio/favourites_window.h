// The favourites manager: the favourites listed, and edited with their name and address.
#pragma once

void OpenFavouritesManager();
// Escape, Ctrl+W or its close box: the manager closes alone and the keyboard goes back to
// the radio window's favourites list, which shows what the manager left.
void CloseFavouritesManager();
// Commands of its keys.
inline constexpr int kCloseFavouritesManagerCommand = 95;
inline constexpr int kRemoveFavouriteCommand = 96;  // Delete on a row of its list
// The events of its controls.
void FavouriteChosenForEditing();
void AddFavouriteFromEditor();
void ChangeChosenFavourite();
void RemoveChosenFavourite();
