/*
 * Fills the library list from a query that runs in the background, and acts on the rows selected
 * in it. A load empties the list, then AdvanceLibraryLoad moves over the batches that have
 * arrived. Cells go to the list and paths to gRowPaths in the same order, so a list index is also
 * an index into the paths. Code that needs every row goes through RowPaths, which waits for the
 * load to end.
 */
#include "library/library_view.h"

#include "library/database.h"
#include "library/row_loading.h"
#include "library/statements.h"
#include "playlists/playlist_store.h"
#include "toolkit/announce.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "ui/ids.h"

#include <algorithm>
#include <utility>

namespace {

tk::TextTable gRowPaths{1};
// 0 stands for the whole library; LoadPlaylistView puts the playlist's id here.
int gShownPlaylistId = 0;
RowLoad gLoad;

// The user stays where they were: on the row that took the first deleted row's place, or on
// the new last row.
void SelectRowInPlaceOf(int row) {
    // If row 9 of ten is deleted, count is 9 and row 8 gets selected; an empty list selects
    // nothing.
    const int count = tk::ListCount(ids::LibraryList);
    if (count > 0)
        tk::ListSelect(ids::LibraryList, std::min(row, count - 1));
}

// Appends one batch, cells and paths together so that their indexes keep matching. A failure also
// discards the batches already shown.
void Show(ListedRows rows) {
    if (rows.failed) {
        // A query that fails leaves the list empty.
        gRowPaths.clear();
        tk::ListSetTable(ids::LibraryList, tk::TextTable(4));
        return;
    }
    gRowPaths.append(std::move(rows.paths));
    tk::ListAppendTable(ids::LibraryList, std::move(rows.cells));
}

void BringAllRows() {
    if (gLoad.running())
        Show(gLoad.finish());
}

void FinishLoad() {
    tk::ListWhenRead(ids::LibraryList, {});
    BringAllRows();
}

void StartLoad(RowQuery query) {
    // Stopping the old query before the tables are emptied keeps its late rows out of the new
    // list.
    gLoad.cancel();
    gRowPaths.clear();
    tk::ListSetTable(ids::LibraryList, tk::TextTable(4));
    SetLibraryReadersStop(FinishLoad);
    gLoad.start(LibraryDatabasePath(), query);
    tk::ListWhenRead(ids::LibraryList, BringAllRows);
}

}  // namespace

void LoadLibraryView(const QString &column) {
    gShownPlaylistId = 0;
    StartLoad(LibraryRowsQuery(column));
}

void LoadPlaylistView(int id) {
    gShownPlaylistId = id;
    StartLoad(PlaylistRowsQuery(id));
}

void AdvanceLibraryLoad() {
    if (!gLoad.running())
        return;
    // Once the worker is complete, finishing collects the last batch and any failure, and removes
    // the read hook. Until then only what has arrived is taken, without waiting.
    if (gLoad.complete()) {
        FinishLoad();
    } else {
        Show(gLoad.takeArrived());
    }
}

bool LibraryLoading() {
    return gLoad.running();
}

void ClearLibraryView() {
    gLoad.cancel();
    tk::ListWhenRead(ids::LibraryList, {});
    gRowPaths.clear();
    tk::ListClear(ids::LibraryList);
}

// Blocks until the query has ended, so the size checked by callers counts all the rows. The next
// load empties the table behind this reference.
const tk::TextTable &RowPaths() {
    if (gLoad.running())
        FinishLoad();
    return gRowPaths;
}

int ShownPlaylistId() {
    return gShownPlaylistId;
}

namespace {

void SayWhyNoRow() {
    tk::Announce(RowPaths().isEmpty() ? QStringLiteral("Bibliothèque vide") : QStringLiteral("Aucun morceau sélectionné"));
}

}  // namespace

int SelectedLibraryRowOrSayWhy() {
    const int row = tk::ListSelectedIndex(ids::LibraryList);
    if (row >= 0 && row < RowPaths().size())
        return row;
    SayWhyNoRow();
    return -1;
}

std::vector<int> SelectedLibraryRowsOrSayWhy() {
    std::vector<int> rows = tk::ListSelectedRows(ids::LibraryList);
    std::sort(rows.begin(), rows.end());
    const int count = RowPaths().size();
    // Stale or out-of-range indexes are dropped, so callers can index RowPaths with what is
    // returned, in ascending order.
    std::erase_if(rows, [count](int row) { return row < 0 || row >= count; });
    if (rows.empty())
        SayWhyNoRow();
    return rows;
}

void DeleteTrack(const QString &path) {
    DeleteTrackRows(path);
}

void DeleteSelectedTracks() {
    if (tk::dialogs().confirmDeletion(QStringLiteral("Bibliothèque"),
                                      QStringLiteral("Supprimer les morceaux sélectionnés ?")) != tk::Answer::Yes)
        return;
    std::vector<int> selected = tk::ListSelectedRows(ids::LibraryList);
    // Descending order leaves the topmost row last: for rows 2, 4 and 7, selected.back() is 2, the
    // place to select after the reload.
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    for (int row : selected)
        if (row >= 0 && row < RowPaths().size())
            DeleteTrack(RowPaths()[row]);
    LoadLibraryView(QStringLiteral("artist"));
    if (!selected.empty())
        SelectRowInPlaceOf(selected.back());
}

void DeleteKeyCommand() {
    // With the focus in the search field, the key must not delete tracks.
    if (tk::FocusedControl() == ids::SearchField)
        return;
    const int selected = tk::ListSelectedIndex(ids::LibraryList);
    if (selected < 0 || selected >= RowPaths().size())
        return;
    const int first = tk::ListSelectedRows(ids::LibraryList).front();
    DeleteSelectedTracks();
    LoadLibraryView(QStringLiteral("artist"));
    SelectRowInPlaceOf(first);
}

void PlaylistSelectorEvent() {
    const std::optional<QString> chosen = SelectedPlaylistName();
    if (!chosen)
        return;
    if (*chosen == QLatin1String(ids::kAllMusic))
        LoadLibraryView(QStringLiteral("artist"));
    else
        LoadPlaylistView(FindPlaylistId(*chosen));
}
