/*
 * Answers questions about paths on disk and copies files, with no state kept between calls.
 * Failure comes back as a value: -1, 0, false or an empty list.
 */
#include "os_services.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>

namespace tk {

// -1 for a folder or a missing path, so an empty file's 0 stays distinct.
int64_t FileSize(const QString &path) {
    QFileInfo info(path);
    return info.isFile() ? info.size() : -1;
}

bool IsFolder(const QString &path) { return QFileInfo(path).isDir(); }

int64_t FileStamp(const QString &path) {
    QString p = path;
    // The length test keeps the root "/" from becoming an empty path.
    while (p.size() > 1 && (p.endsWith('/') || p.endsWith('\\')))
        p.chop(1);
    struct stat st {};
    if (stat(QFile::encodeName(p).constData(), &st) != 0)
        return 0;
    // Seconds since 1970 as read on the local clock, so the stamp follows the local time zone.
    struct tm local {};
    localtime_r(&st.st_mtime, &local);
    // At UTC+1, 1000 becomes 1000 + 3600 = 4600.
    return int64_t(st.st_mtime) + local.tm_gmtoff;
}

std::vector<FolderEntry> ListFolder(const QString &folder) {
    std::vector<FolderEntry> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        QFileInfo info = it.fileInfo();
        // A link to a folder sets both flags, so a recursive caller can avoid loops.
        entries.push_back({info.fileName(), info.isDir(), info.isSymLink()});
    }
    return entries;
}

bool CopyFile(const QString &from, const QString &to, QString *error) {
    QFile source(from);
    QString partial = to + QStringLiteral(".part");
    // QFile::copy refuses an existing target, so a leftover partial would block every later copy.
    QFile::remove(partial);
    // Copy beside the target, then rename over it: the target is never left half written.
    if (!source.copy(partial)) {
        if (error)
            *error = source.errorString();
        QFile::remove(partial);
        return false;
    }
    // Unlike QFile::rename, std::rename replaces an existing target on POSIX.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(to).constData()) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(strerror(errno));
        QFile::remove(partial);
        return false;
    }
    return true;
}

}  // namespace tk
