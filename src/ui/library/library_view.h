// The library list (control 8): the view of the library part's listing.
#pragma once

#include "base/text_table.h"

#include <QString>
#include <vector>

// The whole library sorted by "artist", "title", "album" or "duration". The rows arrive
// while the main loop turns; every read of the list (RowPaths, the toolkit's list
// functions) first waits for the rest.
void LoadLibraryView(const QString &column);
// The playlist's tracks by artist; an id of -1 (name not found) gives an empty list.
void LoadPlaylistView(int id);
// The rows of the library or playlist shown where each word of `words` begins a word of the
// artist, the title or the album, case and accents aside, in the same order.
void LoadWordSearchView(const QString &words);
// Every row of the library or playlist shown again, in the order last asked.
void LoadWholeListView();
// The words whose rows are shown; empty while every row is.
const QString &SearchedWords();
// The first row with this path, -1 when none.
int RowOfPath(const QString &path);
// Each turn: shows the rows read since the last turn.
void AdvanceLibraryLoad();
// True while rows are still arriving.
bool LibraryLoading();
// Empties the list and its paths (emptying the library).
void ClearLibraryView();

// Element i is the path of row i.
const base::TextTable &RowPaths();
// 0 while the whole library is shown, else the playlist's id (-1 when it was not found).
int ShownPlaylistId();

// The selected row (as tk::ListSelectedIndex) when it has a path. Otherwise -1, and the
// screen reader is told why nothing can happen: "Bibliothèque vide" or "Aucun morceau sélectionné".
int SelectedLibraryRowOrSayWhy();
// Every selected row that has a path, first to last; when none, the same news is told.
std::vector<int> SelectedLibraryRowsOrSayWhy();

// Asks, then deletes the selected rows' tracks and shows the whole library.
void DeleteSelectedTracks();
// The Delete key: nothing while the search field has the focus.
void DeleteKeyCommand();
