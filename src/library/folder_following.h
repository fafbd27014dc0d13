// Folders the user imported, which the library follows: remembered in the library file,
// brought up to date at start-up, and watched (inotify) while the player runs. New files
// are imported, changed ones read again, and removed ones marked missing; no row is ever
// deleted here, and a folder that is not there (a disk or a share not mounted) marks nothing.
#pragma once

#include <QSet>
#include <QString>
#include <deque>
#include <map>
#include <memory>
#include <vector>

class FolderImport;

struct FollowedFolder {
    QString path;
    bool subfolders = true;
};

// Kept in the library; the same folder again replaces its answer about sub-folders.
void RememberFolder(const QString &folder, bool subfolders);
void ForgetFolder(const QString &folder);
std::vector<FollowedFolder> FollowedFolders();

// The watch of the remembered folders. UI thread only.
class FolderFollowing {
public:
    FolderFollowing() = default;
    ~FolderFollowing();
    FolderFollowing(const FolderFollowing &) = delete;
    FolderFollowing &operator=(const FolderFollowing &) = delete;

    // Watches every remembered folder that is there (and its sub-folders when it was
    // imported with them), and queues each to be brought up to date by advance(), a few
    // milliseconds a call, so that the window answers meanwhile. Starting again starts afresh.
    void start();
    // Whether a folder queued by start() is still being brought up to date.
    bool refreshing() const { return !pending_.empty() || refresh_ != nullptr; }
    // Watches one more folder, just imported (and remembered), from now on.
    void follow(const FollowedFolder &folder);
    // Stops watching a forgotten folder and its sub-folders.
    void unfollow(const QString &folder);
    // Goes on with the start's refresh for a few milliseconds, then reads the events that
    // came, without waiting, and brings what they name up to date; true when a row changed.
    bool advance();
    void stop();

private:
    void watchTree(const QString &folder, bool subfolders);
    bool refreshSome();
    bool fileChanged(const QString &path);
    bool fileGone(const QString &path);

    int fd_ = -1;
    struct Watched {
        QString folder;
        bool subfolders = true;
    };
    std::map<int, Watched> watches_;  // by watch descriptor
    std::deque<FollowedFolder> pending_;   // folders the start has still to bring up to date
    std::unique_ptr<FolderImport> refresh_;  // the one under way
    FollowedFolder refreshed_;
    QSet<QString> present_;                // the files its walk found
};

// The one watch of the running player.
FolderFollowing &folderFollowing();

// Brings one folder up to date as start() does: false (nothing done) when it is not there
// or holds nothing at all, which is how an absent mount point looks.
bool RefreshFolder(const FollowedFolder &folder);
