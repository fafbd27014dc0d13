// Folders the user imported, which the library follows: remembered in the library file,
// brought up to date at start-up, and watched (inotify) while the player runs. New files
// are imported, changed ones read again, and removed ones marked missing; no row is ever
// deleted here, and a folder that is not there (a disk or a share not mounted) marks nothing.
#pragma once

#include <QString>
#include <map>
#include <vector>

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

    // Brings every remembered folder that is there up to date, then watches it (and its
    // sub-folders when it was imported with them). Starting again starts afresh.
    void start();
    // Watches one more folder, just imported (and remembered), from now on.
    void follow(const FollowedFolder &folder);
    // Stops watching a forgotten folder and its sub-folders.
    void unfollow(const QString &folder);
    // Reads the events that came, without waiting, and brings what they name up to date;
    // true when a row changed.
    bool advance();
    void stop();

private:
    void watchTree(const QString &folder, bool subfolders);
    bool fileChanged(const QString &path);
    bool fileGone(const QString &path);

    int fd_ = -1;
    struct Watched {
        QString folder;
        bool subfolders = true;
    };
    std::map<int, Watched> watches_;  // by watch descriptor
};

// The one watch of the running player.
FolderFollowing &folderFollowing();

// Brings one folder up to date as start() does: false (nothing done) when it is not there
// or holds nothing at all, which is how an absent mount point looks.
bool RefreshFolder(const FollowedFolder &folder);
