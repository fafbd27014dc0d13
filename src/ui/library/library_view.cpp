#include "ui/library/library_view.h"

#include "library/duration_text.h"

#include "library/row_loading.h"
#include "library/statements.h"
#include "library/track_import.h"
#include "toolkit/announce.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "ui/library/library_news.h"
#include "ui/shell/ids.h"

#include <QElapsedTimer>
#include <algorithm>
#include <utility>

namespace {

// What the list was asked to show, to show it again after a word search. UI thread only.
struct Asked {
    QString column = QStringLiteral("artist");
    QString words;  // empty: every row of the library or the playlist
};
Asked asked;

// News waiting for the list's rows and the keyboard. UI thread only.
struct WaitingNews {
    struct News {
        std::function<QString()> text;
        bool aboutTheView;
    };
    std::vector<News> news;
    QElapsedTimer since;  // from the first turn with all rows listed
    int focus = -1;       // the control that had the keyboard at the last turn
} waiting;

constexpr qint64 kFocusWaitMs = 1000;

void TellWaitingNews() {
    if (waiting.news.empty())
        return;
    // A list that gets the keyboard reports its row a moment later, from Qt's queue: the
    // same control at two turns has had that moment.
    const int focus = tk::FocusedControl();
    const bool settled = focus >= 0 && focus == waiting.focus;
    waiting.focus = focus;
    if (!waiting.since.isValid())
        waiting.since.start();
    if (!settled && waiting.since.elapsed() < kFocusWaitMs)
        return;
    for (const WaitingNews::News &news : std::exchange(waiting.news, {}))
        tk::Announce(news.text());
}

// The user stays where they were: on the row that took the first deleted row's place, or on
// the new last row.
void SelectRowInPlaceOf(int row) {
    const int count = tk::ListCount(ids::LibraryList);
    if (count > 0)
        tk::ListSelect(ids::LibraryList, std::min(row, count - 1));
}

void Show(ListedRows rows) {
    if (rows.failed) {
        // A query that fails leaves the list empty.
        tk::ListSetTable(ids::LibraryList, base::TextTable(4));
        return;
    }
    tk::ListAppendTable(ids::LibraryList, std::move(rows.cells));
}

void BringAllRows() {
    if (listing().load.running())
        Show(TakeListedRows(true));
}

void FinishLoad() {
    tk::ListWhenRead(ids::LibraryList, {});
    BringAllRows();
}

void StartLoad(std::optional<int> playlistId, RowQuery query) {
    tk::ListSetTable(ids::LibraryList, base::TextTable(4));
    StartListing(playlistId, query);
    tk::ListWhenRead(ids::LibraryList, BringAllRows);
}

}  // namespace

void LoadLibraryView(const QString &column) {
    asked = Asked{column, QString()};
    StartLoad(std::nullopt, LibraryRowsQuery(column));
}

void LoadPlaylistView(int id) {
    asked.words.clear();
    StartLoad(id, PlaylistRowsQuery(id));
}

void LoadWordSearchView(const QString &words) {
    asked.words = words;
    const std::optional<int> playlist = listing().playlistId;
    StartLoad(playlist, playlist ? PlaylistWordsQuery(*playlist, words) : LibraryWordsQuery(asked.column, words));
}

void LoadWholeListView() {
    asked.words.clear();
    const std::optional<int> playlist = listing().playlistId;
    StartLoad(playlist, playlist ? PlaylistRowsQuery(*playlist) : LibraryRowsQuery(asked.column));
}

const QString &SearchedWords() {
    return asked.words;
}

int RowOfPath(const QString &path) {
    const QByteArray wanted = path.toUtf8();
    return RowPaths().findRow(0, [&](QByteArrayView p) { return p == QByteArrayView(wanted); });
}

void ShowDecodedLengths(const std::vector<std::pair<QString, int>> &lengths) {
    for (const auto &[path, seconds] : lengths)
        if (const int row = RowOfPath(path); row >= 0)
            tk::ListSetCell(ids::LibraryList, row, 3, DurationCell(seconds));
}

void AdvanceLibraryLoad() {
    const RowLoad &load = listing().load;
    if (!load.running()) {
        // Not on the turn the last rows came: whatever they make current is read first.
        TellWaitingNews();
        return;
    }
    if (load.complete()) {
        FinishLoad();
    } else {
        Show(TakeListedRows(false));
    }
}

bool LibraryLoading() {
    return listing().load.running() || !waiting.news.empty();
}

void TellWhenListed(std::function<QString()> news, bool aboutTheView) {
    if (aboutTheView)
        std::erase_if(waiting.news, [](const WaitingNews::News &n) { return n.aboutTheView; });
    if (waiting.news.empty()) {
        waiting.since.invalidate();
        waiting.focus = -1;
    }
    waiting.news.push_back({std::move(news), aboutTheView});
}

void SortLibraryCommand(const QString &column) {
    LoadLibraryView(column);
    TellWhenListed([column] { return SortedNews(column); }, true);
}

void ClearLibraryView() {
    ClearListing();
    tk::ListWhenRead(ids::LibraryList, {});
    tk::ListClear(ids::LibraryList);
}

const base::TextTable &RowPaths() {
    if (listing().load.running())
        FinishLoad();
    return listing().paths;
}

int ShownPlaylistId() {
    return listing().playlistId.value_or(0);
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
    std::erase_if(rows, [count](int row) { return row < 0 || row >= count; });
    if (rows.empty())
        SayWhyNoRow();
    return rows;
}

void DeleteSelectedTracks() {
    if (tk::dialogs().confirmDeletion(QStringLiteral("Bibliothèque"),
                                      QStringLiteral("Supprimer les morceaux sélectionnés ?")) != tk::Answer::Yes)
        return;
    std::vector<int> selected = tk::ListSelectedRows(ids::LibraryList);
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    for (int row : selected)
        if (row >= 0 && row < RowPaths().size())
            DeleteTrack(RowPaths()[row]);
    LoadLibraryView(QStringLiteral("artist"));
    if (!selected.empty())
        SelectRowInPlaceOf(selected.back());
}

void DeleteKeyCommand() {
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
