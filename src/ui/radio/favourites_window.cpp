/*
 * Runs the favourites manager window and keeps its list and the radio window's list in step with
 * the stored favourites. A row number in either list serves as the favourite's index in the store,
 * so both lists are refilled after a change. A refill selects the first row, which is why the
 * editing commands end with ShowRow() to return to the row they worked on and load its fields.
 * Changes pass through Shown(), which reports errors and tells the caller whether to announce
 * success.
 */
#include "ui/radio/favourites_window.h"

#include "radio/favourites.h"
#include "toolkit/announce.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "toolkit/layouts.h"
#include "toolkit/windows.h"
#include "ui/shell/command.h"
#include "ui/shell/ids.h"

using namespace ids;

namespace {

// Trimming makes a field holding only spaces count as empty, which ChangeChosenFavourite() relies
// on to refuse it.
Favourite Edited() {
    return {tk::ControlText(FavouriteNameField).trimmed(), tk::ControlText(FavouriteUrlField).trimmed()};
}

// The favourite the editor works on; -1 (and a message) when none is chosen.
int ChosenRow() {
    const int row = tk::ListSelectedIndex(FavouritesEditorList);
    if (row < 0)
        tk::MessageBox(QStringLiteral("Erreur"), QStringLiteral("Aucun favori choisi"));
    return row;
}

// Lists refill from the document; the editor's list keeps the row it worked on in view.
void ShowRow(int row) {
    // A row past the end falls back to the last one: after the last of 3 favourites is removed,
    // row 2 is asked for, 2 remain, and row 1 is selected. The fields are then loaded explicitly,
    // also for an empty list.
    const int count = tk::ListCount(FavouritesEditorList);
    if (count > 0)
        tk::ListSelect(FavouritesEditorList, row < count ? row : count - 1);
    FavouriteChosenForEditing();
}

// The box of a failed change, and the lists again when the favourites changed; true when
// the change was saved.
bool Shown(const FavouriteChange &change) {
    if (!change.error.isEmpty())
        tk::MessageBox(QStringLiteral("Erreur"), change.error);
    // Covers a change that was made but could not be saved. After a saved change the refill is the
    // caller's task, so that it happens once.
    if (change.changed && !change.saved)
        FillFavouritesLists();
    return change.saved;
}

}  // namespace

void OpenFavouritesManager() {
    tk::OpenWindow(FavouritesWindow, QStringLiteral("Gestion des favoris"), 700, 400,
                   tk::WindowCentered | tk::WindowCloseBox);
    tk::CreatePlainList(FavouritesWindow, FavouritesEditorList, {});
    tk::SetAccessibleName(FavouritesEditorList, QStringLiteral("Favoris"));
    tk::CreateLabel(FavouritesWindow, QStringLiteral("Nom"), {}, FavouriteNameField);
    tk::CreateTextField(FavouritesWindow, FavouriteNameField, QString(), {}, false);
    tk::CreateLabel(FavouritesWindow, QStringLiteral("URL"), {}, FavouriteUrlField);
    tk::CreateTextField(FavouritesWindow, FavouriteUrlField, QString(), {}, false);
    tk::CreateButton(FavouritesWindow, FavouriteAddButton, QStringLiteral("Ajouter"), {});
    tk::CreateButton(FavouritesWindow, FavouriteChangeButton, QStringLiteral("Modifier"), {});
    tk::CreateButton(FavouritesWindow, FavouriteRemoveButton, QStringLiteral("Supprimer"), {});
    // The list on the left takes the room left; the editor beside it keeps its rows together.
    using tk::LabelOf;
    tk::LayOut(FavouritesWindow,
               tk::Row({tk::Place(FavouritesEditorList).grow(1),
                        tk::Stack({LabelOf(FavouriteNameField), FavouriteNameField, LabelOf(FavouriteUrlField),
                                    FavouriteUrlField, tk::Row({FavouriteAddButton, FavouriteChangeButton}),
                                    FavouriteRemoveButton, tk::Stretch()})
                            .grow(1)}));
    // The lists are filled only after the controls exist, and ShowRow(0) then loads the first
    // favourite into the fields.
    FillFavouritesLists();
    tk::ActivateWindow(FavouritesWindow);
    tk::FocusControl(FavouritesEditorList);
    ShowRow(0);
}

void CloseFavouritesManager() {
    if (!tk::IsWindowOpen(FavouritesWindow))
        return;
    // Read before the window closes, as the editor's list goes with it. The refill below resets
    // the radio window's selection, so the row is applied after it.
    const int row = tk::ListSelectedIndex(FavouritesEditorList);
    tk::CloseWindow(FavouritesWindow);
    FillFavouritesLists();
    // The row the manager was on, as the user left it.
    if (row >= 0 && row < tk::ListCount(FavouritesList))
        tk::ListSelect(FavouritesList, row);
    tk::ActivateWindow(RadioWindow);
    tk::FocusControl(FavouritesList);
}

void FavouriteChosenForEditing() {
    const std::optional<Favourite> f = GetFavourite(tk::ListSelectedIndex(FavouritesEditorList));
    tk::SetControlText(FavouriteNameField, f ? f->name : QString());
    tk::SetControlText(FavouriteUrlField, f ? f->url : QString());
}

void AddFavouriteFromEditor() {
    const Favourite f = Edited();
    // AddToFavourites() returns nothing, so a higher count is the sign that the favourite was
    // added. Going from 4 to 5 selects row 4, the last one.
    const int before = FavouriteCount();
    AddToFavourites(f.name, f.url);
    if (FavouriteCount() > before)
        ShowRow(FavouriteCount() - 1);
}

void ChangeChosenFavourite() {
    const int row = ChosenRow();
    if (row < 0)
        return;
    const Favourite f = Edited();
    // Returns without ShowRow(), so what was typed stays in the fields to be completed.
    if (f.name.isEmpty() || f.url.isEmpty()) {
        tk::MessageBox(QStringLiteral("Erreur"), QStringLiteral("Nom ou URL vide"));
        return;
    }
    if (Shown(ReplaceFavourite(row, f))) {
        FillFavouritesLists();
        tk::Announce(QStringLiteral("Favori modifié"));
    }
    // Also reached when the change failed; the fields are then loaded again from the stored
    // favourite.
    ShowRow(row);
}

void RemoveChosenFavourite() {
    const int row = ChosenRow();
    if (row < 0)
        return;
    const QString name = tk::ListText(FavouritesEditorList, row);
    if (tk::dialogs().confirmDeletion(QStringLiteral("Supprimer"),
                                      QStringLiteral("Supprimer le favori « %1 » ?").arg(name)) != tk::Answer::Yes)
        return;
    if (Shown(RemoveFavourite(row))) {
        FillFavouritesLists();
        tk::Announce(QStringLiteral("Favori supprimé"));
    }
    // After a removal the same row number holds the favourite that followed, so the selection
    // stays in place.
    ShowRow(row);
}

// The names are read once, so both lists get the same rows in the same order.
void FillFavouritesLists() {
    const QStringList names = FavouriteNames();
    for (int list : {FavouritesList, FavouritesEditorList}) {
        tk::ListClear(list);
        for (const QString &name : names)
            tk::ListAddRow(list, {name});
        if (tk::ListCount(list) > 0)
            tk::ListSelect(list, 0);
    }
}

// The braced Favourite selects the other overload, so this does not call itself; the last two
// members are left empty.
void AddToFavourites(const QString &name, const QString &url) { AddToFavourites(Favourite{name, url, {}, {}}); }

// On failure Shown() has already given the reason, and neither the success box nor the second
// refill follows.
void AddToFavourites(const Favourite &favourite) {
    if (!Shown(AddFavourite(favourite)))
        return;
    tk::MessageBox(QStringLiteral("OK"), QStringLiteral("Favori ajouté"));
    FillFavouritesLists();
}
