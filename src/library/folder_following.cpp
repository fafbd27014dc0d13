/*
 * Keeps the stored tracks in step with the imported folders on disk, by a walk at start and by
 * inotify events afterwards. start() sets the watches and walks the folders on a thread that
 * touches no database; advance(), called again and again, takes that result, stores it in short
 * turns through a FolderImport, then handles the waiting events. Files that are gone have their
 * rows marked missing, and those the user removed from the library are not brought back. The
 * thread shares only the inotify descriptor and the stop flag with the object, so stop() waits for
 * it before closing the descriptor.
 */
#include "library/folder_following.h"

#include "library/database.h"
#include "library/folder_import.h"
#include "library/statements.h"
#include "library/track_import.h"
#include "base/os_services.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <chrono>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// What a watch listens for: a file written and closed, moved in or out, removed; a folder
// made or removed. A file being written is read once it is closed, never half way.
constexpr uint32_t kEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE;

// Binds `text` as ?1 and, unless negative, `number` as ?2; 0 is bound like any other value. The
// statement is cached, so it is reset and unbound for its next user even after a failed step.
bool Exec(const char *sql, const QString &text, int number = -1) {
    sqlite3_stmt *statement = PreparedStatement(QueryConnection, sql);
    if (!statement)
        return false;
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(statement, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    if (number >= 0)
        sqlite3_bind_int(statement, 2, number);
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    if (!done)
        NoteDatabaseError(QueryConnection);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return done;
}

// "/m/" and "/m" must be one key in the table and one name among the watches; "/" itself is kept.
QString WithoutTrailingSlash(QString folder) {
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

// The stored paths under `folder` ("folder/..."), directly in it only unless `subfolders`.
QStringList StoredUnder(const QString &folder, bool subfolders) {
    QStringList paths;
    sqlite3_stmt *statement = PreparedStatement(QueryConnection, "SELECT path FROM tracks WHERE path>=? AND path<?");
    if (!statement)
        return paths;
    // Every path under the folder sorts between "folder/" and "folder0" ('0' follows '/').
    const QByteArray from = JoinPath(folder, QString()).toUtf8();
    // For "/m" the range runs from "/m/" up to "/m0", which leaves out a neighbour such as
    // "/mix/a.mp3".
    QByteArray to = from;
    to.back() = '0';
    sqlite3_bind_text(statement, 1, from.constData(), int(from.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 2, to.constData(), int(to.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const QString path = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)),
                                               sqlite3_column_bytes(statement, 0));
        if (subfolders || !path.mid(from.size()).contains(QLatin1Char('/')))
            paths << path;
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return paths;
}

// True only when a row really changed: `missing<>?2` passes over rows already marked so, and the
// change count then is 0. The count is read only after a successful update, since a failed one
// could leave an earlier statement's count.
bool SetMissing(const QString &path, bool missing) {
    return Exec("UPDATE tracks SET missing=?2 WHERE path=?1 AND missing<>?2", path, missing ? 1 : 0) &&
           sqlite3_changes(Connection(QueryConnection)) > 0;
}

}  // namespace

void RememberFolder(const QString &folder, bool subfolders) {
    Exec("INSERT OR REPLACE INTO folders (path,subfolders) VALUES (?,?)", WithoutTrailingSlash(folder),
         subfolders ? 1 : 0);
}

void ForgetFolder(const QString &folder) {
    Exec("DELETE FROM folders WHERE path=?", WithoutTrailingSlash(folder));
}

std::vector<FollowedFolder> FollowedFolders() {
    std::vector<FollowedFolder> folders;
    sqlite3_stmt *statement = PreparedStatement(QueryConnection, "SELECT path,subfolders FROM folders ORDER BY path");
    if (!statement)
        return folders;
    while (sqlite3_step(statement) == SQLITE_ROW)
        folders.push_back({QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)),
                                             sqlite3_column_bytes(statement, 0)),
                           sqlite3_column_int(statement, 1) != 0});
    sqlite3_reset(statement);
    return folders;
}

namespace {

// An absent folder, or an empty one (how a mount point looks without its disk), is not
// walked: nothing in it is marked missing.
bool Walkable(const FollowedFolder &folder) {
    // Hidden entries count as content: a folder holding only a dot file is walked.
    return base::IsFolder(folder.path) &&
           !QDir(folder.path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// The folder's files but those the user removed from the library.
FolderWalk WalkFollowed(const FollowedFolder &folder) {
    // WalkFolder(path) reads the shared answer about sub-folders, so this folder's own is set for
    // the walk and the user's last one put back.
    const bool recurse = RecurseSubfolders();
    SetRecurseSubfolders(folder.subfolders);
    FolderWalk walk = WalkFolder(folder.path);
    SetRecurseSubfolders(recurse);
    walk.files.removeIf([](const QString &path) { return RemovedByUser(path); });
    return walk;
}

// After the walk's files are stored: those it did not find are missing, those it found not.
bool MarkMissing(const FollowedFolder &folder, const QSet<QString> &present) {
    bool changed = false;
    // With |= each path is updated even after `changed` is true; || would stop at the first
    // change.
    for (const QString &path : StoredUnder(folder.path, folder.subfolders))
        changed |= SetMissing(path, !present.contains(path));
    return changed;
}

}  // namespace

bool RefreshFolder(const FollowedFolder &folder) {
    if (!Walkable(folder))
        return false;
    FolderWalk walk = WalkFollowed(folder);
    // Copied before the walk is moved into the import, as MarkMissing still needs the names.
    const QSet<QString> present(walk.files.begin(), walk.files.end());
    {
        // The inner block ends the import before MarkMissing: its destructor commits the last
        // rows, whose lock would hold up the marks written through the other connection.
        FolderImport import(std::move(walk), std::nullopt);
        while (!import.finished())
            import.step();
    }
    MarkMissing(folder, present);
    return true;
}

FolderFollowing::~FolderFollowing() {
    stop();
}

namespace {

std::function<void()> &StartWalkHook() {
    static std::function<void()> hook;
    return hook;
}

// The paths the user removed from the library, read once for the start's walk.
QSet<QString> RemovedPaths() {
    QSet<QString> paths;
    sqlite3_stmt *statement = PreparedStatement(QueryConnection, "SELECT path FROM removed");
    if (!statement)
        return paths;
    while (sqlite3_step(statement) == SQLITE_ROW)
        paths.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)),
                                       sqlite3_column_bytes(statement, 0)));
    sqlite3_reset(statement);
    return paths;
}

}  // namespace

void SetStartWalkHook(std::function<void()> hook) { StartWalkHook() = std::move(hook); }

// Stopping first lets a second call start afresh. If inotify cannot be opened, fd_ is negative: no
// watch is added, but the folders are still walked and brought up to date.
void FolderFollowing::start() {
    stop();
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    stopWalk_ = std::make_shared<std::atomic<bool>>(false);
    // The database is read here; the thread reads only the disk.
    walking_ = std::async(std::launch::async, [fd = fd_, folders = FollowedFolders(), removed = RemovedPaths(),
                                               stop = stopWalk_, hook = StartWalkHook()] {
        if (hook)
            hook();
        StartWalk found;
        for (const FollowedFolder &folder : folders) {
            // Looked at between folders only: stop() waits for the walk of the current folder to
            // end.
            if (stop->load())
                break;
            // Watched first, so that nothing written while it is read is missed.
            if (base::IsFolder(folder.path))
                addWatches(fd, folder.path, folder.subfolders, found.watches);
            Walked walked{folder, Walkable(folder), {}};
            if (walked.walkable) {
                walked.walk = WalkFolder(folder.path, folder.subfolders);
                walked.walk.files.removeIf([&](const QString &path) { return removed.contains(path); });
            }
            found.folders.push_back(std::move(walked));
        }
        return found;
    });
}

bool FolderFollowing::takeStartWalk() {
    if (!walking_.valid())
        return true;
    // A zero wait only asks whether the thread has ended; the window's turn is not held.
    if (walking_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return false;
    // get() leaves walking_ invalid, so the unfollow() calls below drop watches without noting the
    // folders as forgotten again.
    StartWalk found = walking_.get();
    for (auto &[wd, watched] : found.watches)
        watches_[wd] = std::move(watched);
    for (Walked &walked : found.folders)
        if (!forgottenDuringWalk_.contains(walked.folder.path))
            walked_.push_back(std::move(walked));
    // A folder forgotten while it was walked is not followed.
    for (const QString &folder : std::exchange(forgottenDuringWalk_, {}))
        unfollow(folder);
    return true;
}

bool FolderFollowing::refreshSome() {
    // A few milliseconds a turn: the loop's other work and the keys go on meanwhile.
    constexpr qint64 kTurnNs = 5'000'000;
    QElapsedTimer spent;
    spent.start();
    bool changed = false;
    // The time is checked between steps, so a turn can overrun by the length of one step. An
    // import left unfinished stays in refresh_ and goes on at the next call.
    while (spent.nsecsElapsed() < kTurnNs) {
        if (!refresh_) {
            if (walked_.empty())
                break;
            Walked walked = std::move(walked_.front());
            walked_.pop_front();
            // Dropped before MarkMissing, which would otherwise mark every track of an unmounted
            // disk.
            if (!walked.walkable)
                continue;
            refreshed_ = walked.folder;
            present_ = QSet<QString>(walked.walk.files.begin(), walked.walk.files.end());
            refresh_ = std::make_unique<FolderImport>(std::move(walked.walk), std::nullopt);
        }
        if (!refresh_->finished()) {
            refresh_->step();
            continue;
        }
        // Its batch committed before the marks, which go through the other connection.
        changed |= refresh_->stored() > 0;
        refresh_.reset();
        changed |= MarkMissing(refreshed_, present_);
        present_.clear();
    }
    // The turn ends with no batch open, so that writes through the query connection need not wait
    // for its lock until the next turn.
    if (refresh_)
        refresh_->commit();
    return changed;
}

void FolderFollowing::follow(const FollowedFolder &folder) {
    if (fd_ < 0)
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The same folder with another answer about sub-folders goes on: inotify gives the same
    // descriptor for a folder already watched, and its entry is replaced.
    for (const auto &[wd, watched] : watches_)
        if (watched.folder == folder.path && watched.subfolders == folder.subfolders)
            return;
    watchTree(folder.path, folder.subfolders);
}

void FolderFollowing::unfollow(const QString &folder) {
    if (walking_.valid())
        forgottenDuringWalk_.insert(WithoutTrailingSlash(folder));
    // The closing slash keeps neighbours apart: forgetting "/m" drops "/m/a" but not "/mix".
    const QString under = JoinPath(WithoutTrailingSlash(folder), QString());
    for (auto it = watches_.begin(); it != watches_.end();) {
        if (it->second.folder == WithoutTrailingSlash(folder) || it->second.folder.startsWith(under)) {
            inotify_rm_watch(fd_, it->first);
            it = watches_.erase(it);
        } else {
            ++it;
        }
    }
}

void FolderFollowing::stop() {
    // The start's thread adds its watches on the descriptor: it ends before it is closed.
    if (walking_.valid()) {
        stopWalk_->store(true);
        walking_.wait();
        walking_ = {};
    }
    // Resetting the import joins its workers and commits what it stored; folders still queued are
    // dropped until another start().
    forgottenDuringWalk_.clear();
    refresh_.reset();
    walked_.clear();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    watches_.clear();
}

// Fills the caller's list and touches no member, so the start's thread can run it while the UI
// thread uses watches_. A folder that cannot be watched is left out with all below it.
void FolderFollowing::addWatches(int fd, const QString &folder, bool subfolders, Watches &watches) {
    if (fd < 0)
        return;
    const int wd = inotify_add_watch(fd, QFile::encodeName(folder).constData(), kEvents | IN_ONLYDIR);
    if (wd < 0)
        return;
    watches.push_back({wd, {folder, subfolders}});
    if (!subfolders)
        return;
    // Links are not descended into, so one that points back up cannot make this endless.
    for (const base::FolderEntry &entry : base::ListFolder(folder))
        if (entry.isFolder && !entry.isLink)
            addWatches(fd, JoinPath(folder, entry.name), true, watches);
}

void FolderFollowing::watchTree(const QString &folder, bool subfolders) {
    Watches watches;
    addWatches(fd_, folder, subfolders, watches);
    for (auto &[wd, watched] : watches)
        watches_[wd] = std::move(watched);
}

bool FolderFollowing::fileChanged(const QString &path) {
    // An empty file is passed over; its content brings another event when it is written and
    // closed.
    if (!IsAudioFileName(path) || base::FileSize(path) < 1 || RemovedByUser(path))
        return false;
    // Read again whatever its stamp: a file rewritten within the same second keeps it.
    TrackEntry entry;
    entry.path = path;
    ReadTags(entry);
    return StoreTrack(entry);
}

bool FolderFollowing::fileGone(const QString &path) {
    // The row stays, marked missing.
    return IsAudioFileName(path) && SetMissing(path, true);
}

bool FolderFollowing::advance() {
    // Until the start's walk is in, its watches are not known: their events wait in the kernel.
    if (!takeStartWalk())
        return false;
    bool changed = refreshSome();
    if (fd_ < 0)
        return changed;
    // Events are read in place through a cast, hence the alignment.
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        // The descriptor does not block: with no event left, read() gives -1 and the loop ends.
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // Moved on before any `continue`, or the same event would be read forever. `len`
            // counts the name with its padding zeros.
            at += ssize_t(sizeof(inotify_event) + event->len);
            const auto watched = watches_.find(event->wd);
            // Events may still come for a watch already dropped, and IN_IGNORED, sent when a watch
            // ends, has no name to join.
            if (watched == watches_.end() || event->len == 0)
                continue;
            const Watched folder = watched->second;
            const QString path = JoinPath(folder.folder, QFile::decodeName(event->name));
            if (event->mask & IN_ISDIR) {
                if ((event->mask & (IN_CREATE | IN_MOVED_TO)) && folder.subfolders) {
                    // Watched before it is read: files that arrived before the watch are found by
                    // the refresh, later ones by their events.
                    watchTree(path, true);
                    changed |= RefreshFolder({path, true});
                } else if (event->mask & (IN_DELETE | IN_MOVED_FROM)) {
                    // Moving a folder away gives no event for the files inside, so their rows are
                    // found by path.
                    for (const QString &stored : StoredUnder(path, true))
                        changed |= SetMissing(stored, true);
                }
            } else if (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) {
                // Renaming a.mp3 to b.mp3 gives IN_MOVED_FROM, which marks a.mp3 missing, then
                // IN_MOVED_TO, which reads b.mp3. A file's IN_CREATE matches neither branch: its
                // closing is awaited.
                changed |= fileChanged(path);
            } else if (event->mask & (IN_DELETE | IN_MOVED_FROM)) {
                changed |= fileGone(path);
            }
        }
    }
    return changed;
}

FolderFollowing &folderFollowing() {
    static FolderFollowing following;
    return following;
}
