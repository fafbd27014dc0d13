#include "playlists/m3u_transfer.h"

#include "base/file_rewrite.h"
#include "base/os_services.h"
#include "library/database.h"
#include "library/statements.h"
#include "library/track_import.h"
#include "playlists/m3u.h"
#include "playlists/playlist_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Written beside the target and renamed over it: an export cut short (a crash, a full
// disk) leaves the earlier file whole rather than empty or half written. A folder where
// only the file itself may be written still gets its export.
std::optional<QString> Store(const QString &file, const QByteArray &bytes) {
    const std::optional<QString> reason = base::ReplaceFile(file, bytes, base::Rewrite::InPlaceWhenFolderLocked);
    return reason ? std::optional<QString>(base::SaveFailureText(*reason)) : std::nullopt;
}

}  // namespace

M3uExport WriteM3uFile(const std::optional<QString> &playlistName, const QString &file) {
    if (!QFileInfo(file).absoluteDir().exists())
        return {M3uExport::CannotCreate, {}};
    std::vector<ExportedTrack> rows;
    bool ok = true;
    if (!playlistName) {
        rows = SelectLibraryExport(&ok);
    } else {
        const int id = FindPlaylistId(*playlistName);
        if (id == -1) {
            Store(file, FormatM3u({}));
            return {M3uExport::PlaylistNotFound, {}};
        }
        rows = SelectPlaylistExport(id, &ok);
    }
    // A list cut short by the database would be taken for the whole one.
    if (!ok)
        return {M3uExport::WriteFailed, DatabaseError(QueryConnection)};
    std::vector<M3uTrack> tracks;
    tracks.reserve(rows.size());
    for (ExportedTrack &row : rows)
        tracks.push_back({std::move(row.artist), std::move(row.title), std::move(row.path)});
    if (std::optional<QString> error = Store(file, FormatM3u(tracks)))
        return {M3uExport::WriteFailed, *error};
    return {M3uExport::Exported, {}};
}

std::optional<QStringList> ReadM3uFile(const QString &file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return std::nullopt;
    return ParseM3u(bytes, QFileInfo(file).absolutePath());
}

int CountM3uEntries(const QString &file) {
    const std::optional<QStringList> paths = ReadM3uFile(file);
    return paths ? int(paths->size()) : 0;
}

std::optional<QString> M3uImport::step() {
    const QString &path = paths_[next_++];
    if (!TrackExists(path)) {
        if (base::FileSize(path) < 1) {
            ++missing_;
            return std::nullopt;
        }
        TrackEntry entry;
        entry.path = path;
        ResolveTrack(entry);
    }
    ++imported_;
    if (!playlist_)
        return std::nullopt;
    return StoreMembership(path, *playlist_);
}

QString M3uImport::lastFileName() const {
    return next_ > 0 ? FileNamePart(paths_[next_ - 1]) : QString();
}
