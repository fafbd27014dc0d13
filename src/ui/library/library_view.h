// The library list (control 8): the view of the library part's listing.
#pragma once

#include "base/text_table.h"

#include <QString>
#include <functional>
#include <utility>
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
// The lengths the decoder found for tracks whose tags gave none, shown in their rows.
void ShowDecodedLengths(const std::vector<std::pair<QString, int>> &lengths);
// Each turn: shows the rows read since the last turn, and tells the news that waits for them.
void AdvanceLibraryLoad();
// True while rows are still arriving or their news waits to be told: the loop keeps turning.
bool LibraryLoading();
// Tells the screen reader `news()` once, without moving the focus, on a later turn: once the
// list holds all its rows and the same control has had the keyboard for two turns (a box
// closing gives it back through the window manager, a moment later, and a list then reports
// its row; a second at most is waited for that). The screen reader reads the row or the
// control it comes to first, and that reading does not cut the news.
// `news` is called then, so it may count the rows listed. News `aboutTheView` (a sort, the
// playlist chosen) replaces such news not yet told: the list has moved on to another view.
void TellWhenListed(std::function<QString()> news, bool aboutTheView = false);
// The sort commands: the whole library by `column`, then "Trié par …".
void SortLibraryCommand(const QString &column);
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
