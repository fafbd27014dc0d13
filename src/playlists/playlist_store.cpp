/*
 * Passes each request to the library's statement functions, adding the check on a new name and
 * turning failures into results the caller can show.
 */
#include "playlists/playlist_store.h"
#include "base/strip_spaces.h"

#include "library/statements.h"

int FindPlaylistId(const QString &name) {
    return SelectPlaylistId(name);
}

QStringList PlaylistNames() {
    return SelectPlaylistNames();
}

PlaylistCreation StorePlaylist(const QString &name) {
    // FindPlaylistId takes its argument as given: " Jazz " is stored here as "Jazz".
    const QString stripped = base::StripSpaces(name);
    if (stripped.isEmpty())
        return {PlaylistCreation::Blank, {}, {}};
    QString error;
    if (!InsertPlaylist(stripped, &error))
        return {PlaylistCreation::Failed, error, {}};
    return {PlaylistCreation::Created, {}, stripped};
}

std::optional<QString> StoreMembership(const QString &path, int id) {
    QString error;
    if (InsertMembership(id, path, &error))
        return std::nullopt;
    return error;
}

void DeletePlaylist(int id) {
    DeletePlaylistRows(id);
}
