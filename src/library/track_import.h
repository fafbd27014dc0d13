// Bringing one file into the library: the skip-and-refresh rule, tags, the upsert.
#pragma once

#include "library/tag_library.h"
#include "library/track_entry.h"

#include <QString>

// Imports a file of at least one byte, and adds it to the shown playlist if any.
void ImportFile(const QString &path);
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
// An import command starts by forgetting earlier failed upserts and ends by showing
// "Erreur" with the database's text when some failed (a read-only, full or locked
// library), so that the user knows the tracks were not kept.
void ForgetStoreFailures();
void ReportStoreFailures();
// For stores that do not go through StoreTrack (a walk's batches).
void NoteStoreFailure();

// "mp3", "m4a", "wav" or "ogg" after the last "." of the name, in any case.
bool IsAudioFileName(const QString &name);
QString JoinPath(const QString &folder, const QString &name);
// Everything after the last "/".
QString FileNamePart(const QString &path);
