// Folders the user imported, which the library follows: remembered in the library file,
// brought up to date at start-up, and watched (inotify) while the player runs. New files
// are imported, changed ones read again, and removed ones marked missing; no row is ever
// deleted here, and a folder that is not there (a disk or a share not mounted) marks nothing.
#pragma once

#include "library/folder_import.h"

#include <QSet>
#include <QString>
#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <utility>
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

    // Watches every remembered folder that is there (and its sub-folders when it was
    // imported with them) and walks them on a thread of its own, so that a very large folder
    // keeps no turn of the window waiting; advance() then brings each up to date, a few
    // milliseconds a call. Starting again starts afresh.
    void start();
    // Whether a folder queued by start() is still being walked or brought up to date.
    bool refreshing() const { return walking_.valid() || !walked_.empty() || refresh_ != nullptr; }
    // Watches one more folder, just imported (and remembered), from now on.
    void follow(const FollowedFolder &folder);
    // Stops watching a forgotten folder and its sub-folders.
    void unfollow(const QString &folder);
    // Goes on with the start's refresh for a few milliseconds, then reads the events that
    // came, without waiting, and brings what they name up to date; true when a row changed.
    bool advance();
    void stop();

private:
    struct Watched {
        QString folder;
        bool subfolders = true;
    };
    using Watches = std::vector<std::pair<int, Watched>>;
    // What the start's thread found for one folder.
    struct Walked {
        FollowedFolder folder;
        bool walkable = false;
        FolderWalk walk;
    };
    struct StartWalk {
        Watches watches;
        std::deque<Walked> folders;
    };
    static void addWatches(int fd, const QString &folder, bool subfolders, Watches &watches);
    void watchTree(const QString &folder, bool subfolders);
    bool takeStartWalk();
    bool refreshSome();
    bool fileChanged(const QString &path);
    bool fileGone(const QString &path);

    int fd_ = -1;
    std::map<int, Watched> watches_;  // by watch descriptor
    std::future<StartWalk> walking_;  // the start's thread, until advance() takes its walk
    std::shared_ptr<std::atomic<bool>> stopWalk_;
    std::deque<Walked> walked_;        // folders walked, still to bring up to date
    QSet<QString> forgottenDuringWalk_;
    std::unique_ptr<FolderImport> refresh_;  // the one under way
    FollowedFolder refreshed_;
    QSet<QString> present_;                // the files its walk found
};

// For tests: runs on the start's thread before it walks anything (a test holds it there to
// see the window's turns go on); an empty function, nothing.
void SetStartWalkHook(std::function<void()> hook);

// The one watch of the running player.
FolderFollowing &folderFollowing();

// Brings one folder up to date as start() does: false (nothing done) when it is not there
// or holds nothing at all, which is how an absent mount point looks.
bool RefreshFolder(const FollowedFolder &folder);
