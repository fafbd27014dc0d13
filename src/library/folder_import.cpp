#include "library/folder_import.h"

#include "library/statements.h"
#include "library/track_import.h"
#include "base/os_services.h"

#include <QFileInfo>

namespace {

// The folder import's answer about sub-folders, kept for the pastes that follow: UI thread only.
bool gRecurseSubfolders = true;

// A linked folder that leads back into a folder being walked would make the walk
// endless; `ancestors` holds the resolved paths of the folders being walked.
bool LeadsBack(const QString &folder, const QStringList &ancestors) {
    return ancestors.contains(QFileInfo(folder).canonicalFilePath());
}

void CollectWalk(const QString &folder, bool subfolders, QStringList &ancestors, FolderWalk &walk) {
    ancestors.push_back(QFileInfo(folder).canonicalFilePath());
    walk.folders.push_back(folder);
    for (const base::FolderEntry &entry : base::ListFolder(folder)) {
        const QString path = JoinPath(folder, entry.name);
        if (entry.isFolder) {
            if (subfolders && !(entry.isLink && LeadsBack(path, ancestors)))
                CollectWalk(path, true, ancestors, walk);
        } else if (IsAudioFileName(entry.name)) {
            walk.files.push_back(path);
        }
    }
    ancestors.pop_back();
}

}  // namespace

bool RecurseSubfolders() {
    return gRecurseSubfolders;
}

void SetRecurseSubfolders(bool recurse) {
    gRecurseSubfolders = recurse;
}

FolderWalk WalkFolder(const QString &folder) { return WalkFolder(folder, gRecurseSubfolders); }

FolderWalk WalkFolder(const QString &folder, bool subfolders) {
    QStringList ancestors;
    FolderWalk walk;
    CollectWalk(folder, subfolders, ancestors, walk);
    return walk;
}

FolderImport::FolderImport(FolderWalk walk, std::optional<int> playlist)
    : walk_(std::move(walk)), playlist_(playlist) {
    for (const QString &folder : walk_.folders)
        SelectFolderStamps(folder, stored_);
    readAhead_ = std::make_unique<TagReadAhead>(walk_.files, stored_);
}

std::optional<QString> FolderImport::step() {
    const int i = done_++;
    PreparedFile file = readAhead_->take(i);
    if (file.kind == PreparedFile::ToStore) {
        batch_.store(std::move(file.row));
        ++written_;
    }
    if (file.kind != PreparedFile::Skipped)
        ++imported_;
    if (file.kind == PreparedFile::Skipped || !playlist_)
        return std::nullopt;
    // The membership goes through the other connection, which would wait for the batch's lock.
    batch_.commit();
    QString error;
    if (InsertMembership(*playlist_, walk_.files[i], &error))
        return std::nullopt;
    return error;
}

QString FolderImport::lastFileName() const {
    return done_ > 0 ? FileNamePart(walk_.files[done_ - 1]) : QString();
}
