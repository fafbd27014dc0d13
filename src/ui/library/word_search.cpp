/*
 * Runs the search of the library list and the return to the full list. Both commands note the
 * selected track's path before the rows change, because row numbers do not survive a reload, and
 * use it to find the track again. The result is spoken through SelectAndTell(), which avoids
 * reading a focused row twice.
 */
#include "ui/library/word_search.h"

#include "base/search_fold.h"
#include "toolkit/announce.h"
#include "toolkit/controls.h"
#include "ui/library/library_view.h"
#include "ui/shell/ids.h"

namespace {

QString SelectedPath() {
    const int row = tk::ListSelectedIndex(ids::LibraryList);
    return row >= 0 && row < RowPaths().size() ? RowPaths()[row] : QString();
}

// Selects the row and says `news`, with the row itself when the list does not have the focus
// (the screen reader reads a focused list's new row by itself).
void SelectAndTell(int row, const QString &news) {
    if (row >= 0)
        tk::ListSelect(ids::LibraryList, row);
    if (tk::FocusedControl() == ids::LibraryList || row < 0)
        tk::Announce(news);
    else
        tk::Announce(news + QStringLiteral(". ") + tk::ListRowSpoken(ids::LibraryList, row));
}

QString Results(int count) {
    return count == 1 ? QStringLiteral("1 résultat") : QStringLiteral("%1 résultats").arg(count);
}

}  // namespace

void WordSearchCommand() {
    const QString words = tk::ControlText(ids::SearchField);
    if (base::SearchWords(words).empty()) {
        tk::FocusControl(ids::SearchField);
        return;
    }
    // A copy is needed: SearchedWords() returns a reference, and the search below replaces the
    // words it refers to.
    const QString before = SearchedWords();
    const QString path = SelectedPath();
    LoadWordSearchView(words);
    const int found = RowPaths().size();
    if (found > 0) {
        SelectAndTell(0, Results(found));
        return;
    }
    // No row matched, so the previous view is loaded again: the earlier search if there was one,
    // else every row.
    if (before.isEmpty())
        LoadWholeListView();
    else
        LoadWordSearchView(before);
    const int row = RowOfPath(path);
    if (row >= 0)
        tk::ListSelect(ids::LibraryList, row);
    tk::Announce(QStringLiteral("Aucun résultat"));
}

void WholeListCommand() {
    const QString path = SelectedPath();
    if (!SearchedWords().isEmpty())
        LoadWholeListView();
    const int row = RowOfPath(path);
    // The track's own row if it is still listed, else the first row, else -1 for an empty list,
    // where only the news is spoken.
    SelectAndTell(row >= 0 ? row : RowPaths().isEmpty() ? -1 : 0, QStringLiteral("Liste complète"));
}
