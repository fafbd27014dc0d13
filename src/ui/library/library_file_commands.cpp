/*
 * Asks for a file or a confirmation, hands the work to the library's own functions and shows the
 * outcome in a box. An empty path from a file box ends the command without a word. EmptyLibrary
 * rebuilds the list and the playlist selector itself, while OpenLibraryFile leaves the views to
 * its caller.
 */
#include "ui/library/library_file_commands.h"

#include "library/database.h"
#include "library/library_files.h"
#include "library/statements.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "ui/shell/ids.h"
#include "ui/library/library_view.h"
#include "ui/library/playlist_commands.h"

#include <optional>

namespace {

const QString kLibraryTitle = QStringLiteral("Bibliothèque");

void ShowError(const QString &reason) {
    tk::MessageBox(QStringLiteral("Erreur"), reason, tk::Icon::Error);
}

}  // namespace

void BackupLibrary() {
    const QString target = tk::dialogs().saveFile(QStringLiteral("Sauvegarder bibliothèque"),
                                                  QStringLiteral("bibliotheque.db"),
                                                  QStringLiteral("Database (*.db)|*.db"));
    if (target.isEmpty())
        return;
    // A value here is the error's text; an empty optional means the copy was made.
    if (const std::optional<QString> error = BackupLibraryTo(target)) {
        ShowError(*error);
        return;
    }
    tk::MessageBox(kLibraryTitle, QStringLiteral("Sauvegarde terminée"));
}

bool OpenLibraryFile() {
    const QString chosen = tk::dialogs().openFile(QStringLiteral("Ouvrir bibliothèque"), QString(),
                                                  QStringLiteral("Database (*.db)|*.db"));
    if (chosen.isEmpty())
        return false;
    // False on failure too, so the caller refreshes the views only after a real change of library.
    if (const std::optional<QString> error = ReplaceLibraryWith(chosen)) {
        ShowError(*error);
        return false;
    }
    tk::MessageBox(kLibraryTitle, QStringLiteral("Chargement terminé"));
    return true;
}

void EmptyLibrary() {
    if (tk::dialogs().confirmDeletion(QStringLiteral("Nouvelle bibliothèque"),
                                      QStringLiteral("Voulez-vous vraiment vider complètement la bibliothèque ?")) !=
        tk::Answer::Yes)
        return;
    QString error;
    // The result is kept while the views are rebuilt, which happens on failure as well, so they
    // show what the tables then hold. The box comes last.
    const bool emptied = EmptyAllTables(&error);
    ClearLibraryView();
    tk::ListClear(ids::PlaylistSelector);
    RefreshPlaylistSelector();
    // Also takes the view off any playlist that was on screen.
    LoadLibraryView(QStringLiteral("artist"));
    if (emptied)
        tk::MessageBox(kLibraryTitle, QStringLiteral("La bibliothèque a été vidée avec succès."));
    else
        ShowError(error);
}
