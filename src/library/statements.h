// Every statement run on the library database, with bound values.
#pragma once

#include "library/row_query.h"
#include "library/track_entry.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

struct StoredTrack {
    QString artist, title, album;
    int seconds = -1;  // -1 when unknown
    int64_t modified = 0;
    ExtraTags extra = {};
    bool missing = false;  // a followed folder no longer holds the file
};

struct ExportedTrack {
    QString artist, title, path;
};

// Tracks.
std::optional<StoredTrack> SelectTrack(const QString &path);
bool TrackExists(const QString &path);
bool UpsertTrack(const TrackEntry &entry, int64_t stamp);
// `column` is "artist", "title", "album" or "duration"; any other word gives no rows. Names
// in French order (base::CompareFrench), durations as numbers. Needs the list's functions
// on the connection (RegisterListFunctions).
RowQuery LibraryRowsQuery(const QString &column);
// The same, only the rows where each word of `words` begins a word of the artist, the title
// or the album, case and accents aside (base::HasWordStartingWith).
RowQuery LibraryWordsQuery(const QString &column, const QString &words);
// Memberships first, then the track, which is noted as removed by the user (RemovedByUser).
void DeleteTrackRows(const QString &path);
// Whether the user removed the file from the library and has not imported it since.
bool RemovedByUser(const QString &path);
// An import the user asks for brings the file back: it is no longer noted as removed.
void ForgetRemoval(const QString &path);
// The same for every file under `folder`.
void ForgetRemovalsUnder(const QString &folder);

// Playlists.
QStringList SelectPlaylistNames();
// -1 when there is no such name (matching is exact) or the query fails.
int SelectPlaylistId(const QString &name);
bool InsertPlaylist(const QString &name, QString *error);
bool InsertMembership(int playlistId, const QString &path, QString *error);
// The playlist's tracks ordered by artist; one row per membership.
RowQuery PlaylistRowsQuery(int playlistId);
// Those of them that hold each word, as LibraryWordsQuery.
RowQuery PlaylistWordsQuery(int playlistId, const QString &words);
// Memberships first, then the playlist; tracks stay.
void DeletePlaylistRows(int playlistId);
// Membership order; `ok` false when the query failed.
std::vector<ExportedTrack> SelectPlaylistExport(int playlistId, bool *ok);
std::vector<ExportedTrack> SelectLibraryExport(bool *ok);

// Deletes every membership, playlist, track, followed folder and removal, compacts the file and restarts
// playlist numbering at 1. Runs every step; false with the first error text when one failed.
bool EmptyAllTables(QString *error);
