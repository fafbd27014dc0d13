#include "base/os_services.h"

#include "base/file_rewrite.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace base {

int64_t FileSize(const QString &path) {
    QFileInfo info(path);
    return info.isFile() ? info.size() : -1;
}

bool IsFolder(const QString &path) { return QFileInfo(path).isDir(); }

int64_t FileStamp(const QString &path) {
    QString p = path;
    while (p.size() > 1 && (p.endsWith('/') || p.endsWith('\\')))
        p.chop(1);
    struct stat st {};
    if (stat(QFile::encodeName(p).constData(), &st) != 0)
        return 0;
    // Seconds since 1970 as read on the local clock, so the stamp follows the local time zone.
    struct tm local {};
    localtime_r(&st.st_mtime, &local);
    return int64_t(st.st_mtime) + local.tm_gmtoff;
}

std::vector<FolderEntry> ListFolder(const QString &folder) {
    std::vector<FolderEntry> entries;
    // readdir's entry types spare a stat per entry; only links and file systems that
    // give no type are asked.
    DIR *dir = opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return entries;
    const int fd = dirfd(dir);
    while (const dirent *entry = readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        bool isLink = entry->d_type == DT_LNK, isFolder = entry->d_type == DT_DIR;
        struct stat seen {};
        if (entry->d_type == DT_UNKNOWN && fstatat(fd, name, &seen, AT_SYMLINK_NOFOLLOW) == 0) {
            isLink = S_ISLNK(seen.st_mode);
            isFolder = S_ISDIR(seen.st_mode);
        }
        // A link counts as what it leads to.
        if (isLink)
            isFolder = fstatat(fd, name, &seen, 0) == 0 && S_ISDIR(seen.st_mode);
        entries.push_back({QFile::decodeName(name), isFolder, isLink});
    }
    closedir(dir);
    return entries;
}

bool CopyFile(const QString &from, const QString &to, QString *error) {
    // Copied beside the target, then renamed over it: the target is never left half written.
    const std::optional<QString> reason = ReplaceFileWithCopy(from, to);
    if (reason && error)
        *error = *reason;
    return !reason;
}

}  // namespace base
