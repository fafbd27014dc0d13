/*
 * Carries out the M3U export and import commands, from the file dialog to the closing message.
 * Export selects the rows of the whole library or of one playlist, formats them and writes them in
 * one go. Import reads the file twice, once to count its lines for the progress display and once
 * to bring them in, storing unknown tracks before adding them to the playlist named after the
 * file.
 */
#include "playlists/m3u_files.h"

#include "library/import_progress.h"
#include "library/library_view.h"
#include "library/statements.h"
#include "library/track_import.h"
#include "playlists/m3u.h"
#include "playlists/playlist_store.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "ui/ids.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <optional>

namespace {

const QString kAllMusic = QString::fromLatin1(ids::kAllMusic);

// Nothing means the file could not be read, while an empty list means it was read and holds no
// path lines; ImportM3u reports only the first as an error.
std::optional<QStringList> ReadM3u(const QString &file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = in.readAll();
    // readAll returns whatever it got before a failure, so without this test a cut-off list would
    // be imported as if complete.
    if (in.error() != QFileDevice::NoError)
        return std::nullopt;
    // The absolute folder makes relative lines resolve beside the playlist, wherever the player
    // was started.
    return ParseM3u(bytes, QFileInfo(file).absolutePath());
}

}  // namespace

void ExportM3u(const QString &name, const QString &file) {
    // Written beside the target and renamed over it: an export cut short (a crash, a
    // full disk) leaves the earlier file whole rather than empty or half written.
    // A folder where only the file itself may be written still gets its export.
    QSaveFile out(file);
    out.setDirectWriteFallback(true);
    if (!out.open(QIODevice::WriteOnly)) {
        tk::MessageBox(QStringLiteral("Export"), QStringLiteral("Impossible de créer le fichier"), tk::Icon::Error);
        return;
    }
    std::vector<ExportedTrack> rows;
    bool ok = true;
    if (name == kAllMusic) {
        rows = SelectLibraryExport(&ok);
    } else {
        const int id = FindPlaylistId(name);
        if (id == -1) {
            // QSaveFile puts its content in place only on commit, so this branch commits too, to
            // leave a file with just the "#EXTM3U" line.
            out.write(FormatM3u({}));
            out.commit();
            tk::MessageBox(QStringLiteral("Export"), QStringLiteral("Playlist introuvable"), tk::Icon::Error);
            return;
        }
        rows = SelectPlaylistExport(id, &ok);
    }
    std::vector<M3uTrack> tracks;
    tracks.reserve(rows.size());
    // The texts are moved out, so `rows` must not be read after this loop.
    for (ExportedTrack &row : rows)
        tracks.push_back({std::move(row.artist), std::move(row.title), std::move(row.path)});
    const QByteArray bytes = FormatM3u(tracks);
    // A short write skips the commit, so the temporary file is dropped instead of being renamed
    // over the target.
    const bool written = out.write(bytes) == bytes.size() && out.commit();
    if (!written) {
        tk::MessageBox(QStringLiteral("Erreur"), out.errorString(), tk::Icon::Error);
        return;
    }
    tk::MessageBox(QStringLiteral("Export"), QStringLiteral("Playlist exportée"), tk::Icon::Information);
}

int CountM3uEntries(const QString &file) {
    const std::optional<QStringList> paths = ReadM3u(file);
    // An unreadable file counts as 0 here without a message, as ImportM3u reads it again and
    // reports the failure itself.
    return paths ? int(paths->size()) : 0;
}

void ImportM3u(const QString &file, const QString &name, int total) {
    const std::optional<QStringList> paths = ReadM3u(file);
    if (!paths) {
        tk::MessageBox(QStringLiteral("Import"), QStringLiteral("Impossible d'ouvrir le fichier"), tk::Icon::Error);
        return;
    }
    const bool intoPlaylist = name != kAllMusic;
    int id = -1;
    if (intoPlaylist) {
        id = FindPlaylistId(name);
        if (id == -1) {
            CreatePlaylist(name);
            // Looked up again because the membership rows need the id of the playlist just
            // created.
            id = FindPlaylistId(name);
        }
    }
    // Must come before the first ResolveTrack, or failures left from an earlier command would be
    // reported as this one's.
    ForgetStoreFailures();
    {
        int added = 0;
        ImportRepaints repaints;
        for (qsizetype line = 0; line < paths->size(); ++line) {
            const QString &path = (*paths)[line];
            if (!TrackExists(path)) {
                TrackEntry entry;
                entry.path = path;
                // Called for the row it stores; the filled entry itself is not used afterwards.
                ResolveTrack(entry);
            }
            if (intoPlaylist) {
                AddTrackToPlaylist(path, id);
                // Counts lines, not distinct tracks: a path listed twice adds 2, in step with
                // `total`, which CountM3uEntries also takes from the lines.
                ++added;
            }
            // The last line repaints even when none is due, so the display ends on the final
            // count.
            if (repaints.due() || line == paths->size() - 1) {
                if (intoPlaylist)
                    ShowImportProgress(FileNamePart(path), added, total);
                repaints.repaint();
            }
        }
    }
    ReportStoreFailures();
    tk::MessageBox(QStringLiteral("Import"), QStringLiteral("Import terminé"), tk::Icon::Information);
}

void ExportM3uCommand() {
    const std::optional<QString> chosen = SelectedPlaylistName();
    if (!chosen)
        return;
    const QString &name = *chosen;
    const QString file = tk::dialogs().saveFile(QStringLiteral("Exporter playlist M3U"), name + QStringLiteral(".m3u"),
                                                QStringLiteral("M3U (*.m3u)|*.m3u"));
    if (!file.isEmpty())
        ExportM3u(name, file);
}

void ImportM3uCommand() {
    const QString file =
        tk::dialogs().openFile(QStringLiteral("Importer playlist"), QString(), QStringLiteral("M3U (*.m3u)|*.m3u"));
    if (file.isEmpty())
        return;
    // Only the last extension is cut: "Rock.v2.m3u" imports into "Rock.v2". A file named like
    // kAllMusic goes into the library without any playlist.
    const QString name = QFileInfo(file).completeBaseName();
    const int total = CountM3uEntries(file);
    OpenImportProgress();
    ImportM3u(file, name, total);
    CloseImportProgress();
    // The import may have created a playlist, which the selector has to show.
    RefreshPlaylistSelector();
    LoadLibraryView(QStringLiteral("artist"));
}
