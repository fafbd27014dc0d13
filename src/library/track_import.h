// Bringing one file into the library: the skip-and-refresh rule, tags, the upsert.
#pragma once

#include "library/tag_library.h"
#include "library/track_entry.h"

#include <QString>
#include <QStringList>
#include <optional>

// What a one-file import did: whether the file was brought in (it has a byte or more), and
// the database's text when its membership could not be stored.
struct FileImport {
    bool imported = false;
    std::optional<QString> membershipError;
};
// Imports a file of at least one byte, and adds it to `playlist` when one is given (nothing:
// the whole library only).
FileImport ImportFile(const QString &path, std::optional<int> playlist);
// Makes sure the library holds the entry's file and fills the entry: 1 when the
// stored row was current (nothing read, nothing written), else 0 after reading and storing.
int ResolveTrack(TrackEntry &entry);
// 1 and the stored texts copied into the entry when the path is stored with the
// file's current stamp; else 0 and the entry unchanged.
int LookupTrack(const QString &path, TrackEntry &entry);
// Title, artist, album and length from the file; a missing title becomes the file
// name when the file could be opened.
void ReadTags(TrackEntry &entry);
// ReadTags with the tags already read: fields the file has replace the entry's.
void ApplyTags(const FileTags &tags, TrackEntry &entry);
// The upsert, stamped with the file's stamp now.
bool StoreTrack(const TrackEntry &entry);
// An import command starts by forgetting earlier failed upserts and ends by telling the
// user when some failed (a read-only, full or locked library), so that they know the
// tracks were not kept: TakeStoreFailures gives the database's text then, and forgets.
void ForgetStoreFailures();
std::optional<QString> TakeStoreFailures();
// For stores that do not go through StoreTrack (a walk's batches).
void NoteStoreFailure();
// Removes a track from every playlist, then from the library.
void DeleteTrack(const QString &path);

// One of AudioFileExtensions() after the last "." of the name, in any case.
bool IsAudioFileName(const QString &name);
// The extensions the library imports, in lower case, without their dot: mp3, m4a, wav, ogg,
// oga, opus, flac, aif, aiff, wv.
const QStringList &AudioFileExtensions();
QString JoinPath(const QString &folder, const QString &name);
// Everything after the last "/".
QString FileNamePart(const QString &path);
