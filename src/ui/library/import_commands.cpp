/*
 * Brings audio files into the library from the file box, a folder or the clipboard, and keeps
 * imported folders followed. The three import commands share one order: forget old store failures,
 * import, reload the list, report the failures, then queue the count for when the rows are listed.
 * Folder imports go through RunFolderImport, whose counter keeps FollowFolderChanges from
 * advancing meanwhile.
 */
#include "ui/library/import_commands.h"

#include "audio/automix.h"
#include "library/folder_following.h"
#include "library/folder_import.h"
#include "library/statements.h"
#include "library/track_import.h"
#include "toolkit/clipboard_files.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "base/os_services.h"
#include "ui/shell/ids.h"
#include "ui/library/import_progress.h"
#include "ui/library/library_news.h"
#include "ui/library/library_view.h"
#include "ui/library/playlist_commands.h"

#include <QFileInfo>

namespace {

// Holds a value only when adding to the playlist failed; the import goes on after the box.
void ShowMembershipError(const std::optional<QString> &error) {
    if (error)
        tk::MessageBox(QStringLiteral("SQL"), *error, tk::Icon::Error);
}

// Runs the import to its end; the progress window, when open, follows it.
// Gives the files imported.
// Folder imports under way (their repaints run the loop's work): the followed folders wait
// for them, as their batch holds the library's write lock. UI thread only.
int gImportsRunning = 0;

// Steps the import until it is finished, committing and repainting only when a repaint is due or
// the last step is done. An import with nothing to do skips the loop and gives its count at once.
int RunFolderImport(FolderImport &import, bool showProgress) {
    ++gImportsRunning;
    // Lowers the counter on every way out of the function, exceptions included.
    struct Done {
        ~Done() { --gImportsRunning; }
    } done;
    // Declared after `done`, so destroyed before it: the destructor's last run of pending events
    // still happens with the counter above zero, and the followed folders stay held back.
    ImportRepaints repaints;
    while (!import.finished()) {
        ShowMembershipError(import.step());
        // The finished() test makes the last step commit and show even when less than 20 ms have
        // passed, so the final count is not left out.
        if (repaints.due() || import.finished()) {
            // What the progress window counts is stored for good.
            import.commit();
            if (showProgress)
                ShowImportProgress(import.lastFileName(), import.done(), import.total());
            repaints.repaint();
        }
    }
    return import.imported();
}

// The number of tracks imported, said once the list shows them.
void TellImported(int imported) {
    // The count is captured by value, as the text is built on a later turn, after the command has
    // returned.
    TellWhenListed([imported] { return ImportedNews(imported); });
}

void ReloadShownView() {
    // 0 stands for the whole library, which comes back in artist order whatever the order was
    // before.
    if (ShownPlaylistId() != 0)
        LoadPlaylistView(ShownPlaylistId());
    else
        LoadLibraryView(QStringLiteral("artist"));
}

}  // namespace

std::optional<int> ShownImportTarget() {
    const int id = ShownPlaylistId();
    if (id >= 1)
        return id;
    return std::nullopt;
}

void ReportStoreFailures() {
    if (const std::optional<QString> error = TakeStoreFailures())
        tk::MessageBox(QStringLiteral("Erreur"), *error, tk::Icon::Error);
}

int ImportFolder(const QString &folder, std::optional<int> playlist) {
    FolderImport import(WalkFolder(folder), playlist);
    return RunFolderImport(import, false);
}

QString AudioFilesFilter() {
    QStringList patterns;
    for (const QString &extension : AudioFileExtensions())
        patterns << QStringLiteral("*.") + extension;
    // With the extensions mp3 and flac, this gives "*.mp3;*.flac" and the filter "Audio
    // (*.mp3;*.flac)|*.mp3;*.flac"; one arg() fills both %1.
    const QString list = patterns.join(QLatin1Char(';'));
    return QStringLiteral("Audio (%1)|%1").arg(list);
}

void FollowImportedFolder(const QString &folder) {
    // The path is made absolute so that it does not depend on the current directory. The
    // sub-folder choice is read from the setting, which must therefore already hold the answer
    // given for this folder.
    const FollowedFolder followed{QFileInfo(folder).absoluteFilePath(), RecurseSubfolders()};
    RememberFolder(followed.path, followed.subfolders);
    ForgetRemovalsUnder(followed.path);
    folderFollowing().follow(followed);
}

void StartFollowingFolders() {
    folderFollowing().start();
}

void FollowFolderChanges() {
    // The counter is tested first, so advance() is not even called while a folder import runs.
    if (gImportsRunning == 0 && folderFollowing().advance())
        ReloadShownView();
}

void FollowedFoldersCommand() {
    const std::vector<FollowedFolder> folders = FollowedFolders();
    if (folders.empty()) {
        tk::MessageBox(QStringLiteral("Dossiers suivis"), QStringLiteral("Aucun dossier suivi"));
        return;
    }
    QStringList names;
    for (const FollowedFolder &folder : folders)
        names << (folder.subfolders ? folder.path + QStringLiteral(" (et ses sous-dossiers)") : folder.path);
    // `names` is built in the order of `folders`, so the index chosen serves both. A negative
    // index means that nothing was chosen.
    const int chosen = tk::dialogs().chooseFromList(QStringLiteral("Dossiers suivis"), names);
    if (chosen < 0 || chosen >= int(folders.size()))
        return;
    const QString &path = folders[size_t(chosen)].path;
    if (tk::dialogs().askYesNo(QStringLiteral("Dossiers suivis"),
                               QStringLiteral("Ne plus suivre %1 ? Ses morceaux restent dans la bibliothèque.")
                                   .arg(path)) != tk::Answer::Yes)
        return;
    // Undoes both RememberFolder and follow() from FollowImportedFolder; doing one alone would
    // leave the remembered folders and the running following at odds.
    ForgetFolder(path);
    folderFollowing().unfollow(path);
}

void ImportChosenFiles() {
    const QStringList files = tk::dialogs().openFiles(
        QStringLiteral("Choisissez quelques fichiers"), QString(),
        AudioFilesFilter());
    if (files.isEmpty())
        return;
    ForgetStoreFailures();
    int imported = 0;
    for (const QString &path : files) {
        const FileImport file = ImportFile(path, ShownImportTarget());
        ShowMembershipError(file.membershipError);
        imported += file.imported ? 1 : 0;
    }
    // Reloading comes before TellImported, so that the count waits for the new rows instead of
    // being said over the old list.
    ReloadShownView();
    ReportStoreFailures();
    TellImported(imported);
}

void ImportFolderCommand() {
    const QString folder = tk::dialogs().chooseFolder(QStringLiteral("Choisir dossier"));
    if (folder.isEmpty())
        return;
    // Stored before the walk, which depends on it; FollowImportedFolder reads the same setting
    // again below.
    SetRecurseSubfolders(tk::dialogs().askYesNo(QStringLiteral("Scan"),
                                                QStringLiteral("Scanner également les sous-dossiers ?")) ==
                         tk::Answer::Yes);
    ForgetStoreFailures();
    // One walk serves the count and the import: the files are the same.
    FolderWalk walk = WalkFolder(folder);
    OpenImportProgress();
    int imported = 0;
    {
        // The block ends the import object, and whatever it holds on the library, before the
        // folder is remembered and the list reloaded.
        FolderImport import(std::move(walk), ShownImportTarget());
        imported = RunFolderImport(import, true);
    }
    CloseImportProgress();
    FollowImportedFolder(folder);
    LoadLibraryView(QStringLiteral("artist"));
    ReportStoreFailures();
    TellImported(imported);
}

int ImportPastedPath(const QString &path) {
    // Both branches must reach the call that turns redrawing on again; an early return in between
    // would leave the list frozen.
    tk::ListSetRedraw(ids::LibraryList, false);
    int imported = 0;
    if (base::IsFolder(path)) {
        imported = ImportFolder(path, ShownImportTarget());
        FollowImportedFolder(path);
    } else {
        const FileImport file = ImportFile(path, ShownImportTarget());
        ShowMembershipError(file.membershipError);
        imported = file.imported ? 1 : 0;
    }
    tk::ListSetRedraw(ids::LibraryList, true);
    return imported;
}

void PasteFiles() {
    bool hasFiles = false;
    const QStringList paths = tk::ClipboardFiles(&hasFiles);
    if (!hasFiles) {
        tk::MessageBox(QStringLiteral("Info"), QStringLiteral("Rien à coller"), tk::Icon::Information);
    } else {
        ForgetStoreFailures();
        QStringList refused;
        int imported = 0;
        for (const QString &path : paths) {
            // Counted in UTF-16 units: 1023 is still imported, 1024 is refused. A refused path
            // does not stop the others, and all of them are told in one box after the import.
            if (path.size() > kPastedPathLimit)
                refused.push_back(path);
            else
                imported += ImportPastedPath(path);
        }
        // Reloaded once for the whole paste; ImportPastedPath leaves it to its caller.
        ReloadShownView();
        ReportStoreFailures();
        if (!refused.isEmpty())
            tk::MessageBox(QStringLiteral("Erreur"),
                           QStringLiteral("Chemin trop long, non importé :\r\n") + refused.join(QStringLiteral("\r\n")),
                           tk::Icon::Error);
        TellImported(imported);
    }
    tk::ListSelect(ids::LibraryList, 0);
    ResetAutomixPosition();
    if (tk::ListCount(ids::LibraryList) > 0)
        CancelAutomixMove();
}
