// Named playlists in the library database.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// -1 when no playlist has exactly this name.
int FindPlaylistId(const QString &name);
// Every playlist name in name order.
QStringList PlaylistNames();

// A new playlist's outcome: stored, refused for a blank name, or refused by the database
// (`error` holds its text); `name` is the name as stored.
struct PlaylistCreation {
    enum Outcome { Created, Blank, Failed } outcome = Blank;
    QString error;
    QString name;
    explicit operator bool() const { return outcome == Created; }
};
// Strips surrounding spaces first.
PlaylistCreation StorePlaylist(const QString &name);
// The database's text when the membership could not be stored.
std::optional<QString> StoreMembership(const QString &path, int id);
// Memberships first, then the playlist; tracks stay.
void DeletePlaylist(int id);
