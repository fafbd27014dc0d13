/*
 * Brings single files into the library and refreshes them when they change on disk. ResolveTrack
 * first tries the stored row through LookupTrack, and only when that row is missing or out of date
 * does it read the tags and upsert them. A failed upsert does not stop an import: it raises a
 * counter shared by the whole file, which a command clears at its start and collects at its end.
 */
#include "library/track_import.h"

#include "library/database.h"
#include "library/statements.h"
#include "library/tag_library.h"
#include "base/os_services.h"

FileImport ImportFile(const QString &path, std::optional<int> playlist) {
    if (base::FileSize(path) < 1)
        return {};
    TrackEntry entry;
    entry.path = path;
    ForgetRemoval(path);
    // ResolveTrack leaves the row holding exactly the entry's values and stamp, so
    // writing it once more would change nothing.
    ResolveTrack(entry);
    if (!playlist)
        return {true, std::nullopt};
    QString error;
    if (InsertMembership(*playlist, path, &error))
        return {true, std::nullopt};
    return {true, error};
}

int ResolveTrack(TrackEntry &entry) {
    if (LookupTrack(entry.path, entry) == 1)
        return 1;
    ReadTags(entry);
    // The answer is dropped here: a failed upsert shows only in the failure count, and the entry
    // keeps the tags just read.
    StoreTrack(entry);
    return 0;
}

int LookupTrack(const QString &path, TrackEntry &entry) {
    const std::optional<StoredTrack> stored = SelectTrack(path);
    // Any difference counts, not just a newer stamp, so a file replaced by an older copy is read
    // again too.
    if (!stored || stored->modified != base::FileStamp(path))
        return 0;
    entry.artist = stored->artist;
    entry.title = stored->title;
    entry.album = stored->album;
    entry.seconds = stored->seconds;
    entry.extra = stored->extra;
    return 1;
}

void ReadTags(TrackEntry &entry) {
    ApplyTags(ReadFileTags(entry.path), entry);
}

void ApplyTags(const FileTags &tags, TrackEntry &entry) {
    if (!tags.opened)
        return;
    if (tags.hasTitle)
        entry.title = QString::fromUtf8(tags.title);
    if (tags.hasArtist)
        entry.artist = QString::fromUtf8(tags.artist);
    if (tags.hasAlbum)
        entry.album = QString::fromUtf8(tags.album);
    // Replaced whole, unlike the texts above, which keep the entry's values when the file lacks
    // the tag.
    entry.extra = tags.extra;
    if (tags.lengthSeconds >= 0)
        entry.seconds = tags.lengthSeconds;
    // Tested after the tags are applied, so a title tag that is present but empty gets the file
    // name too: "/m/a.mp3" gives "a.mp3".
    if (entry.title.isEmpty())
        entry.title = FileNamePart(entry.path);
}

namespace {

// Upserts that failed since the import command began: UI thread only.
int gStoreFailures = 0;

}  // namespace

bool StoreTrack(const TrackEntry &entry) {
    if (UpsertTrack(entry, base::FileStamp(entry.path)))
        return true;
    NoteStoreFailure();
    return false;
}

void NoteStoreFailure() {
    ++gStoreFailures;
}

void ForgetStoreFailures() {
    gStoreFailures = 0;
}

std::optional<QString> TakeStoreFailures() {
    const bool failed = gStoreFailures > 0;
    // Cleared whether or not anything failed, so a second call gives nothing until another upsert
    // fails.
    gStoreFailures = 0;
    if (!failed)
        return std::nullopt;
    return DatabaseError(UpsertConnection);
}

void DeleteTrack(const QString &path) {
    DeleteTrackRows(path);
}

bool IsAudioFileName(const QString &name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    // "Song.FLAC" is looked up as "flac"; a name ending in a dot gives an empty text, which is not
    // in the list.
    return AudioFileExtensions().contains(name.mid(dot + 1).toLower());
}

const QStringList &AudioFileExtensions() {
    static const QStringList kExtensions{
        QStringLiteral("mp3"),  QStringLiteral("m4a"),  QStringLiteral("wav"), QStringLiteral("ogg"),
        QStringLiteral("oga"),  QStringLiteral("opus"), QStringLiteral("flac"), QStringLiteral("aif"),
        QStringLiteral("aiff"), QStringLiteral("wv")};
    return kExtensions;
}

QString JoinPath(const QString &folder, const QString &name) {
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString FileNamePart(const QString &path) {
    // Without a "/" lastIndexOf gives -1, so the cut starts at 0 and the whole text is returned.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}
