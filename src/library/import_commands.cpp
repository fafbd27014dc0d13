#include "library/import_commands.h"

#include "audio/automix.h"
#include "library/import_progress.h"
#include "library/import_statements.h"
#include "library/library_view.h"
#include "library/tag_read_ahead.h"
#include "library/track_import.h"
#include "playlists/playlist_store.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "toolkit/os_services.h"
#include "ui/ids.h"

#include <QFileInfo>

namespace {

bool gRecurseSubfolders = true;
int gFolderImportTotal = 0;
int gFolderImportDone = 0;
// The progress window is shown only by the folder import from the menu, not by a paste.
bool gShowProgress = false;

// A linked folder that leads back into a folder being walked would make the walk
// endless; `ancestors` holds the resolved paths of the folders being walked.
bool LeadsBack(const QString &folder, const QStringList &ancestors) {
    return ancestors.contains(QFileInfo(folder).canonicalFilePath());
}

// The audio files of a folder walk in the order the walk meets them (depth first),
// and the folders it went through.
struct Walk {
    QStringList files, folders;
};

void CollectWalk(const QString &folder, QStringList &ancestors, Walk &walk) {
    ancestors.push_back(QFileInfo(folder).canonicalFilePath());
    walk.folders.push_back(folder);
    for (const tk::FolderEntry &entry : tk::ListFolder(folder)) {
        const QString path = JoinPath(folder, entry.name);
        if (entry.isFolder) {
            if (gRecurseSubfolders && !(entry.isLink && LeadsBack(path, ancestors)))
                CollectWalk(path, ancestors, walk);
        } else if (IsAudioFileName(entry.name)) {
            walk.files.push_back(path);
        }
    }
    ancestors.pop_back();
}

Walk CollectWalk(const QString &folder) {
    QStringList ancestors;
    Walk walk;
    CollectWalk(folder, ancestors, walk);
    return walk;
}

// Imports the files of a walk in order, each as ImportFile does; the workers read
// the files, this thread stores what they found.
void ImportWalkedFiles(const Walk &walk) {
    StoredStamps stored;
    for (const QString &folder : walk.folders)
        SelectFolderStamps(folder, stored);
    const QStringList &files = walk.files;
    TagReadAhead readAhead(files, stored);
    TrackBatch batch;
    ImportRepaints repaints;
    for (int i = 0; i < files.size(); ++i) {
        PreparedFile file = readAhead.take(i);
        if (file.kind == PreparedFile::ToStore)
            batch.store(std::move(file.row));
        if (file.kind != PreparedFile::Skipped && ShownPlaylistId() >= 1) {
            // The membership goes through the other connection, which would wait for the batch's lock.
            batch.commit();
            AddTrackToPlaylist(files[i], ShownPlaylistId());
        }
        ++gFolderImportDone;
        if (repaints.due() || i == files.size() - 1) {
            // What the progress window counts is stored for good.
            batch.commit();
            if (gShowProgress)
                ShowImportProgress(FileNamePart(files[i]), gFolderImportDone, gFolderImportTotal);
            repaints.repaint();
        }
    }
}

void ReloadShownView() {
    if (ShownPlaylistId() != 0)
        LoadPlaylistView(ShownPlaylistId());
    else
        LoadLibraryView(QStringLiteral("artist"));
}

}  // namespace

bool RecurseSubfolders() {
    return gRecurseSubfolders;
}

void ImportFolder(const QString &folder) {
    ImportWalkedFiles(CollectWalk(folder));
}

void ImportChosenFiles() {
    const QStringList files = tk::dialogs().openFiles(
        QStringLiteral("Choisissez quelques fichiers"), QString(),
        QStringLiteral("Audio (*.mp3;*.wav;*.m4a;*.ogg)|*.mp3;*.wav;*.m4a;*.ogg"));
    if (files.isEmpty())
        return;
    ForgetStoreFailures();
    for (const QString &path : files)
        ImportFile(path);
    ReloadShownView();
    ReportStoreFailures();
}

void ImportFolderCommand() {
    const QString folder = tk::dialogs().chooseFolder(QStringLiteral("Choisir dossier"));
    if (folder.isEmpty())
        return;
    gRecurseSubfolders = tk::dialogs().askYesNo(QStringLiteral("Scan"),
                                                QStringLiteral("Scanner également les sous-dossiers ?")) ==
                         tk::Answer::Yes;
    ForgetStoreFailures();
    // One walk serves the count and the import: the files are the same.
    const Walk walk = CollectWalk(folder);
    gFolderImportTotal = int(walk.files.size());
    OpenImportProgress();
    gFolderImportDone = 0;
    gShowProgress = true;
    ImportWalkedFiles(walk);
    gShowProgress = false;
    CloseImportProgress();
    LoadLibraryView(QStringLiteral("artist"));
    ReportStoreFailures();
}

void ImportPastedPath(const QString &path) {
    tk::ListSetRedraw(ids::LibraryList, false);
    if (tk::IsFolder(path))
        ImportFolder(path);
    else if (tk::FileSize(path) >= 1)
        ImportFile(path);
    tk::ListSetRedraw(ids::LibraryList, true);
}

void PasteFiles() {
    bool hasFiles = false;
    const QStringList paths = tk::ClipboardFiles(&hasFiles);
    if (!hasFiles) {
        tk::MessageBox(QStringLiteral("Info"), QStringLiteral("Rien à coller"), tk::Icon::Information);
    } else {
        ForgetStoreFailures();
        QStringList refused;
        for (const QString &path : paths) {
            if (path.size() > kPastedPathLimit)
                refused.push_back(path);
            else
                ImportPastedPath(path);
        }
        ReloadShownView();
        ReportStoreFailures();
        if (!refused.isEmpty())
            tk::MessageBox(QStringLiteral("Erreur"),
                           QStringLiteral("Chemin trop long, non importé :\r\n") + refused.join(QStringLiteral("\r\n")),
                           tk::Icon::Error);
    }
    tk::ListSelect(ids::LibraryList, 0);
    ResetAutomixPosition();
    if (tk::ListCount(ids::LibraryList) > 0)
        CancelAutomixMove();
}
