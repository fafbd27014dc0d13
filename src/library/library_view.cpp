#include "library/library_view.h"

#include "library/statements.h"
#include "playlists/playlist_store.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "ui/ids.h"

#include <algorithm>
#include <utility>

namespace {

QStringList gRowPaths;
int gShownPlaylistId = 0;

// The user stays where they were: on the row that took the first deleted row's place, or on
// the new last row.
void SelectRowInPlaceOf(int row) {
    const int count = tk::ListCount(ids::LibraryList);
    if (count > 0)
        tk::ListSelect(ids::LibraryList, std::min(row, count - 1));
}

void Show(ListedRows rows) {
    gRowPaths = std::move(rows.paths);
    tk::ListSetRows(ids::LibraryList, std::move(rows.cells));
}

}  // namespace

void LoadLibraryView(const QString &column) {
    gShownPlaylistId = 0;
    Show(SelectLibraryRows(column));
}

void LoadPlaylistView(int id) {
    gShownPlaylistId = id;
    Show(SelectPlaylistRows(id));
}

void ClearLibraryView() {
    gRowPaths.clear();
    tk::ListClear(ids::LibraryList);
}

const QStringList &RowPaths() {
    return gRowPaths;
}

int ShownPlaylistId() {
    return gShownPlaylistId;
}

void DeleteTrack(const QString &path) {
    DeleteTrackRows(path);
}

void DeleteSelectedTracks() {
    if (tk::dialogs().confirmDeletion(QStringLiteral("Bibliothèque"),
                                      QStringLiteral("Supprimer les morceaux sélectionnés ?")) != tk::Answer::Yes)
        return;
    std::vector<int> selected = tk::ListSelectedRows(ids::LibraryList);
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    for (int row : selected)
        if (row >= 0 && row < gRowPaths.size())
            DeleteTrack(gRowPaths[row]);
    LoadLibraryView(QStringLiteral("artist"));
    if (!selected.empty())
        SelectRowInPlaceOf(selected.back());
}

void DeleteKeyCommand() {
    if (tk::FocusedControl() == ids::SearchField)
        return;
    const int selected = tk::ListSelectedIndex(ids::LibraryList);
    if (selected < 0 || selected >= gRowPaths.size())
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
