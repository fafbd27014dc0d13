#include "ui/decks/automix_commands.h"

#include "audio/automix.h"
#include "toolkit/announce.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "ui/decks/automix_view.h"
#include "ui/decks/deck_view.h"
#include "ui/shell/ids.h"
#include "ui/library/library_view.h"

void StartAutomixCommand() {
    if (tk::FocusedControl() != ids::AutomixList)
        return;
    int row = tk::ListSelectedIndex(ids::AutomixList);
    if (row < 0) {
        row = 0;
        tk::ListSelect(ids::AutomixList, 0);
    }
    const EntryStart start = StartAutomixEntry(row);
    if (start.result == EntryStart::FileMissing)
        tk::MessageBox(QStringLiteral("Erreur"), QStringLiteral("Fichier introuvable"));
    else if (start.result == EntryStart::Started)
        ShowDeckDisplay(start.news);
}

void CrossfadeNextCommand() {
    const EntryStart start = CrossfadeToNextEntry();
    if (start.result != EntryStart::Started)
        return;
    ShowDeckDisplay(start.news);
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
}

void AddSelectionToAutomix() {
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
    if (libraryRow < 0 || libraryRow >= RowPaths().size())
        return;
    AddToAutomix(RowPaths().at(libraryRow));
    RefreshAutomixView();
}

void TakeAutomixEntryForMove() { TakeAutomixEntry(tk::ListSelectedIndex(ids::AutomixList)); }

void PutMovedAutomixEntry() {
    const int row = PutAutomixEntry(tk::ListSelectedIndex(ids::AutomixList));
    if (row < 0)
        return;
    RefreshAutomixView();
    tk::ListSelect(ids::AutomixList, row);
}

void ClearAutomix() {
    EmptyAutomix();
    RefreshAutomixView();
    ShowDeckDisplay();
    tk::ListSelect(ids::AutomixList, -1);
    tk::Announce(QStringLiteral("Liste Auto-Mix vidée"));
}
