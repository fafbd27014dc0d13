/*
 * Carries out the M3U export and import commands: file dialogs, progress window, message boxes and
 * spoken result, around the reading and writing done by the playlists part. Both directions go
 * through PlaylistOf(), which turns the selector's whole-library entry into "no playlist". An
 * import advances step by step so that its progress can be repainted, and its counts are told only
 * once the list holds its rows.
 */
#include "ui/library/m3u_files.h"

#include "library/track_import.h"
#include "playlists/m3u_transfer.h"
#include "playlists/playlist_store.h"
#include "toolkit/dialogs.h"
#include "ui/shell/ids.h"
#include "ui/library/import_commands.h"
#include "ui/library/import_progress.h"
#include "ui/library/library_news.h"
#include "ui/library/library_view.h"
#include "ui/library/playlist_commands.h"

#include <QFileInfo>
#include <optional>

namespace {

const QString kAllMusic = QString::fromLatin1(ids::kAllMusic);

// The selector's entry as the playlists part names it: nothing for the whole library.
std::optional<QString> PlaylistOf(const QString &entry) {
    if (entry == kAllMusic)
        return std::nullopt;
    return entry;
}

}  // namespace

void ExportM3u(const QString &name, const QString &file) {
    const M3uExport result = WriteM3uFile(PlaylistOf(name), file);
    switch (result.outcome) {
    case M3uExport::CannotCreate:
        tk::MessageBox(QStringLiteral("Export"), QStringLiteral("Impossible de créer le fichier"), tk::Icon::Error);
        return;
    case M3uExport::PlaylistNotFound:
        tk::MessageBox(QStringLiteral("Export"), QStringLiteral("Playlist introuvable"), tk::Icon::Error);
        return;
    case M3uExport::WriteFailed:
        tk::MessageBox(QStringLiteral("Erreur"), result.error, tk::Icon::Error);
        return;
    case M3uExport::Exported:
        tk::MessageBox(QStringLiteral("Export"), QStringLiteral("Playlist exportée"), tk::Icon::Information);
        return;
    }
}

void ImportM3u(const QString &file, const QString &name, int total) {
    std::optional<QStringList> paths = ReadM3uFile(file);
    if (!paths) {
        tk::MessageBox(QStringLiteral("Import"), QStringLiteral("Impossible d'ouvrir le fichier"), tk::Icon::Error);
        return;
    }
    std::optional<int> playlist;
    // A missing playlist is created, then looked up again, because CreatePlaylist() returns only
    // success and not the new id. For the whole library `playlist` stays empty.
    if (const std::optional<QString> target = PlaylistOf(name)) {
        int id = FindPlaylistId(*target);
        if (id == -1) {
            CreatePlaylist(*target);
            id = FindPlaylistId(*target);
        }
        playlist = id;
    }
    ForgetStoreFailures();
    int imported = 0, missing = 0;
    {
        // The inner block destroys the import before the result is reported, so its two counts are
        // copied out first. `paths` is moved from here and must not be read again.
        M3uImport import(std::move(*paths), playlist);
        ImportRepaints repaints;
        while (!import.finished()) {
            if (const std::optional<QString> error = import.step())
                tk::MessageBox(QStringLiteral("SQL"), *error, tk::Icon::Error);
            // The finished() test forces a last repaint when the final step falls between two due
            // times.
            if (repaints.due() || import.finished()) {
                if (playlist)
                    ShowImportProgress(import.lastFileName(), import.done(), total);
                repaints.repaint();
            }
        }
        imported = import.imported();
        missing = import.missing();
    }
    ReportStoreFailures();
    // The lambda runs on a later turn, after this function has returned, so it holds copies of the
    // counts.
    TellWhenListed([imported, missing] { return ImportedNews(imported, missing); });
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
    // Only the last extension is dropped: "rock.80s.m3u" goes into the playlist "rock.80s". A file
    // named "Toutes les musiques.m3u", the name proposed when the whole library is exported, goes
    // into the library without any playlist.
    const QString name = QFileInfo(file).completeBaseName();
    const int total = CountM3uEntries(file);
    OpenImportProgress();
    ImportM3u(file, name, total);
    CloseImportProgress();
    RefreshPlaylistSelector();
    LoadLibraryView(QStringLiteral("artist"));
}
