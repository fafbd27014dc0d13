/*
 * Fills the playlist selector and runs the commands that create, choose, delete and show playlists
 * or add the selected tracks to one. The selector holds names only, so a command reads the chosen
 * name and asks the store for its id. A command that changes the set of playlists refills the
 * selector, which drops its selection. Database errors are shown here, and results are spoken at
 * once or once the list is complete.
 */
#include "ui/library/playlist_commands.h"

#include "playlists/playlist_store.h"
#include "toolkit/announce.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "ui/shell/ids.h"
#include "ui/library/library_news.h"
#include "ui/library/library_view.h"

// The whole-library entry must stay at row 0: DeletePlaylistCommand() selects it by that index.
void RefreshPlaylistSelector() {
    tk::ListClear(ids::PlaylistSelector);
    tk::ListAddRow(ids::PlaylistSelector, {QString::fromLatin1(ids::kAllMusic)});
    for (const QString &name : PlaylistNames())
        tk::ListAddRow(ids::PlaylistSelector, {name});
    tk::ListSelect(ids::PlaylistSelector, -1);
}

namespace {

// Returns the full result, not just success, because NewPlaylistCommand() needs the name as it was
// stored. Only the Failed outcome opens a box; other refusals are left to the caller.
PlaylistCreation CreatePlaylistShowingError(const QString &name) {
    PlaylistCreation created = StorePlaylist(name);
    if (created.outcome == PlaylistCreation::Failed)
        tk::MessageBox(QStringLiteral("Erreur SQL"), created.error, tk::Icon::Error);
    return created;
}

}  // namespace

bool CreatePlaylist(const QString &name) {
    return bool(CreatePlaylistShowingError(name));
}

bool AddTrackToPlaylist(const QString &path, int id) {
    const std::optional<QString> error = StoreMembership(path, id);
    if (!error)
        return true;
    tk::MessageBox(QStringLiteral("SQL"), *error, tk::Icon::Error);
    return false;
}

int ChoosePlaylist(QString *name) {
    const QStringList names = PlaylistNames();
    // The answer is an index into `names`, so the same list must serve for the dialog and the
    // lookup. On -1 the caller's `name` is left untouched.
    const int chosen = tk::dialogs().chooseFromList(QStringLiteral("Choisir une playlist"), names);
    if (chosen < 0 || chosen >= names.size())
        return -1;
    if (name)
        *name = names[chosen];
    return FindPlaylistId(names[chosen]);
}

void AddSelectionToPlaylist() {
    QString name;
    const int id = ChoosePlaylist(&name);
    if (id < 1)
        return;
    const std::vector<int> rows = SelectedLibraryRowsOrSayWhy();
    if (rows.empty())
        return;
    int added = 0;
    // A track that fails shows its own box and the loop goes on, so with 5 rows and 2 failures the
    // count told is 3.
    for (int row : rows)
        added += AddTrackToPlaylist(RowPaths()[row], id) ? 1 : 0;
    tk::Announce(added == 1 ? QStringLiteral("1 morceau ajouté à la playlist ") + name
                            : QStringLiteral("%1 morceaux ajoutés à la playlist %2").arg(added).arg(name));
}

void NewPlaylistCommand() {
    const QString answer =
        tk::dialogs().input(QStringLiteral("Nouvelle playlist"), QStringLiteral("Nom de la playlist :"), QString());
    if (answer.isEmpty())
        return;
    const PlaylistCreation created = CreatePlaylistShowingError(answer);
    RefreshPlaylistSelector();
    // The news uses the stored name, since surrounding spaces are stripped from what was typed. It
    // is captured by value because it is told on a later turn.
    if (created)
        TellWhenListed([name = created.name] { return PlaylistCreatedNews(name); });
}

std::optional<QString> SelectedPlaylistName() {
    const int selected = tk::ListSelectedIndex(ids::PlaylistSelector);
    if (selected < 0)
        return std::nullopt;
    return tk::ListText(ids::PlaylistSelector, selected);
}

void DeletePlaylistCommand() {
    const std::optional<QString> chosen = SelectedPlaylistName();
    if (!chosen || *chosen == QLatin1String(ids::kAllMusic))
        return;
    const QString &name = *chosen;
    const int id = FindPlaylistId(name);
    if (tk::dialogs().confirmDeletion(QStringLiteral("Playlist"),
                                      QStringLiteral("Supprimer la playlist '") + name + QStringLiteral("' ?")) !=
        tk::Answer::Yes)
        return;
    DeletePlaylist(id);
    RefreshPlaylistSelector();
    // The refill left nothing selected, so the selector is put on the whole library to match the
    // list loaded next.
    tk::ListSelect(ids::PlaylistSelector, 0);
    LoadLibraryView(QStringLiteral("artist"));
}

void PlaylistSelectorEvent() {
    const std::optional<QString> chosen = SelectedPlaylistName();
    if (!chosen)
        return;
    if (*chosen == QLatin1String(ids::kAllMusic))
        LoadLibraryView(QStringLiteral("artist"));
    else
        LoadPlaylistView(FindPlaylistId(*chosen));
    // The rows are counted when the news is told, not now, as they may still be arriving. Passing
    // true lets a newer choice replace this news if it has not been told yet.
    TellWhenListed([name = *chosen] { return PlaylistChosenNews(name, RowPaths().size()); }, true);
}
