/*
 * Turns the automix list's keys and clicks into changes of the queue, then shows and speaks the
 * result. The queue is what counts and the list control only mirrors it, so a command changes the
 * queue first, refreshes the view, and selects a row last. Row numbers from the control are used
 * as queue positions, which holds only while the two are in step. Starting an entry leaves the
 * rows as they are and updates the deck display instead.
 */
#include "ui/decks/automix_commands.h"

#include "analysis/track_measures.h"
#include "audio/automix.h"
#include "audio/track_news.h"
#include "toolkit/announce.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "ui/decks/automix_view.h"
#include "ui/decks/deck_view.h"
#include "ui/shell/ids.h"
#include "ui/library/library_view.h"

#include <algorithm>

void StartAutomixCommand() {
    if (tk::FocusedControl() != ids::AutomixList)
        return;
    int row = tk::ListSelectedIndex(ids::AutomixList);
    // With no row selected the start goes to the top, and the selection moves there so the list
    // agrees with it.
    if (row < 0) {
        row = 0;
        tk::ListSelect(ids::AutomixList, 0);
    }
    const EntryStart start = StartAutomixEntry(row);
    if (start.result == EntryStart::FileMissing)
        tk::MessageBox(QStringLiteral("Erreur"), QStringLiteral("Fichier introuvable"));
    else if (start.result == EntryStart::Unreadable)
        tk::MessageBox(QStringLiteral("Erreur"), QStringLiteral("Fichier illisible"));
    else if (start.result == EntryStart::Started)
        ShowDeckDisplay(start.news);
}

void CrossfadeNextCommand() {
    const EntryStart start = CrossfadeToNextEntry();
    // An unreadable file is announced without a message box; a result other than this one or
    // Started ends in silence.
    if (start.result == EntryStart::Unreadable)
        tk::Announce(start.news);
    if (start.result != EntryStart::Started)
        return;
    ShowDeckDisplay(start.news);
    // The position is read after the start, so the selection lands on the entry the queue has
    // moved to.
    tk::ListSelect(ids::AutomixList, AutomixPosition());
}

void PlayAutomixRow() {
    const int row = tk::ListSelectedIndex(ids::AutomixList);
    if (row < 0 || row >= AutomixEntries().size())
        return;
    // A file gone since it was added is passed over without a word.
    const EntryStart start = StartAutomixEntry(row);
    if (start.result == EntryStart::Started)
        ShowDeckDisplay(start.news);
    else if (start.result == EntryStart::Unreadable)
        tk::Announce(start.news);
}

void AddSelectionToAutomix() {
    // The helper has already told the user why when it gives back no rows.
    const std::vector<int> rows = SelectedLibraryRowsOrSayWhy();
    if (rows.empty())
        return;
    for (int row : rows)
        AddRowToAutomix(row);
    const qsizetype n = qsizetype(rows.size());
    tk::Announce(n == 1 ? QStringLiteral("1 morceau ajouté à l'Auto-Mix")
                        : QStringLiteral("%1 morceaux ajoutés à l'Auto-Mix").arg(n));
}

void AddRowToAutomix(int libraryRow) {
    // Stops -1, the answer for no selection, and a row past the end before either reaches at().
    if (libraryRow < 0 || libraryRow >= RowPaths().size())
        return;
    AddToAutomix(RowPaths().at(libraryRow));
    // The next handover wants its measure.
    analysis::MeasureEntrySoon(RowPaths().at(libraryRow));
    RefreshAutomixView();
}

namespace {

// `row` must be a row of the queue: at() is called without a check here.
QString NewsOfEntry(int row) {
    const TrackEntry &entry = AutomixEntries().at(row);
    return TrackNews(entry.artist, entry.title, entry.path);
}

}  // namespace

void TakeAutomixEntryForMove() {
    const int row = tk::ListSelectedIndex(ids::AutomixList);
    // The same row is read again after the take, so the news relies on the entry keeping its place
    // until it is put.
    if (TakeAutomixEntry(row))
        tk::Announce(QStringLiteral("Coupé : ") + NewsOfEntry(row));
}

void PutMovedAutomixEntry() {
    // Gives the entry's new row, or a negative number when nothing was moved.
    const int row = PutAutomixEntry(tk::ListSelectedIndex(ids::AutomixList));
    if (row < 0)
        return;
    // Filled before the selection is set: `row` counts in the new order, which the control does
    // not show until then.
    RefreshAutomixView();
    tk::ListSelect(ids::AutomixList, row);
    // The focus is on the entry moved, read by the screen reader: the news says where it went.
    if (row + 1 < AutomixEntries().size())
        tk::Announce(QStringLiteral("Collé avant : ") + NewsOfEntry(row + 1));
    else
        tk::Announce(QStringLiteral("Collé en fin de liste : ") + NewsOfEntry(row));
}

void RemoveSelectedAutomixEntries() {
    const std::vector<int> selected = tk::ListSelectedRows(ids::AutomixList);
    // The removed entries come back as values, so the news can still name one that has left the
    // queue.
    const std::vector<TrackEntry> removed = RemoveAutomixEntries(selected);
    if (removed.empty()) {
        // Nothing was removed: an empty queue and a missing selection get different words.
        tk::Announce(AutomixEntries().size() ? QStringLiteral("Aucun morceau sélectionné")
                                             : QStringLiteral("Liste Auto-Mix vide"));
        return;
    }
    // Taken from the rows as they were before the removal. With rows 3 and 4 of five removed,
    // three entries stay and min(3, 2) selects row 2, the new last. `selected` cannot be empty
    // here, since something was removed.
    const int first = *std::min_element(selected.begin(), selected.end());
    RefreshAutomixView();
    // The user stays where they were: on the entry that took the first one's place, or the new last.
    if (const int count = AutomixEntries().size(); count > 0)
        tk::ListSelect(ids::AutomixList, std::min(first, count - 1));
    if (removed.size() == 1)
        tk::Announce(QStringLiteral("Retiré de l'Auto-Mix : ") +
                     TrackNews(removed[0].artist, removed[0].title, removed[0].path));
    else
        tk::Announce(QStringLiteral("%1 morceaux retirés de l'Auto-Mix").arg(qsizetype(removed.size())));
}

void ClearAutomix() {
    // One key must not lose a whole list.
    if (AutomixEntries().size() > 1 &&
        tk::dialogs().confirmDeletion(QStringLiteral("Auto-Mix"), QStringLiteral("Vider la liste Auto-Mix ?")) !=
            tk::Answer::Yes)
        return;
    // An empty list or a single entry comes here without a question.
    EmptyAutomixList();
}

void EmptyAutomixList() {
    // The queue goes first: the view and the deck display are drawn from the player's state after
    // it.
    EmptyAutomix();
    RefreshAutomixView();
    ShowDeckDisplay();
    tk::ListSelect(ids::AutomixList, -1);
    tk::Announce(QStringLiteral("Liste Auto-Mix vidée"));
}
