#include "playlists/playlist_store.h"
#include "playlists/strip_spaces.h"

#include "library/library_view.h"
#include "library/statements.h"
#include "toolkit/announce.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "ui/ids.h"

int FindPlaylistId(const QString &name) {
    return SelectPlaylistId(name);
}

void RefreshPlaylistSelector() {
    tk::ListClear(ids::PlaylistSelector);
    tk::ListAddRow(ids::PlaylistSelector, {QString::fromLatin1(ids::kAllMusic)});
    for (const QString &name : SelectPlaylistNames())
        tk::ListAddRow(ids::PlaylistSelector, {name});
    tk::ListSelect(ids::PlaylistSelector, -1);
}

bool CreatePlaylist(const QString &name) {
    const QString stripped = StripSpaces(name);
    if (stripped.isEmpty())
        return false;
    QString error;
    if (!InsertPlaylist(stripped, &error)) {
        tk::MessageBox(QStringLiteral("Erreur SQL"), error, tk::Icon::Error);
        return false;
    }
    return true;
}

bool AddTrackToPlaylist(const QString &path, int id) {
    QString error;
    if (InsertMembership(id, path, &error))
        return true;
    tk::MessageBox(QStringLiteral("SQL"), error, tk::Icon::Error);
    return false;
}

void DeletePlaylist(int id) {
    DeletePlaylistRows(id);
}

int ChoosePlaylist(QString *name) {
    const QStringList names = SelectPlaylistNames();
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
    CreatePlaylist(answer);
    RefreshPlaylistSelector();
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
    tk::ListSelect(ids::PlaylistSelector, 0);
    LoadLibraryView(QStringLiteral("artist"));
}
