#include "base/file_rewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base {

namespace {

// What a file held when we last checked it, and how it looked then, so that an
// unchanged file costs one stat a turn rather than a read.
struct Checked {
    QByteArray content;
    struct stat seen {};
};

bool SameFile(const struct stat &a, const struct stat &b) {
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

bool WriteAll(int fd, const char *data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Best effort: a folder whose entries cannot be flushed still holds the renamed file.
void SyncFolder(const QByteArray &folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

std::optional<QByteArray> ReadWholeFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

QString WriteFailureReason(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("disque plein");
    case EROFS:
        return QStringLiteral("disque en lecture seule");
    case EACCES:
    case EPERM:
        return QStringLiteral("dossier en lecture seule");
    case EIO:
        return QStringLiteral("erreur d'écriture sur le disque");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("dossier introuvable");
    case EISDIR:
        return QStringLiteral("un dossier porte ce nom");
    default:
        return QStringLiteral("erreur système (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

QString SaveFailureText(const QString &reason, const QString &what) {
    const QString saving = what.isEmpty() ? QStringLiteral("Enregistrement") : QStringLiteral("Enregistrement ") + what;
    return saving + QStringLiteral(" impossible : ") + reason;
}

namespace {

// `fill` writes the new content to the descriptor; false with errno set when it cannot.
// 0 once the file is on disk, else the errno.
template <typename Fill>
int Replace(const QString &path, Fill fill) {
    // Qt's QSaveFile reports a commit whose flush met a full disk as done, and leaves an
    // empty file in place of the old one: each step is checked here.
    static std::atomic<unsigned> made{0};
    const QFileInfo target(path);
    const QByteArray native = QFile::encodeName(target.absoluteFilePath());
    const QByteArray partial =
        native + ".ondelys-" + QByteArray::number(::getpid()) + '-' + QByteArray::number(++made) + ".tmp";
    struct stat old {};
    const bool existed = ::stat(native.constData(), &old) == 0;
    if (existed && S_ISDIR(old.st_mode))
        return EISDIR;
    const int fd = ::open(partial.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    // The old file's permissions are kept, as a rewrite in place would.
    bool done = (!existed || ::fchmod(fd, old.st_mode & 07777) == 0 || errno == EPERM) &&
                fill(fd) && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && done) {
        done = false;
        error = errno;
    }
    if (done && ::rename(partial.constData(), native.constData()) != 0) {
        done = false;
        error = errno;
    }
    if (!done) {
        ::unlink(partial.constData());
        return error ? error : EIO;
    }
    SyncFolder(QFile::encodeName(target.absolutePath()));
    return 0;
}

// Over the file itself, once the room for all of `content` is had; 0 or the errno.
int RewriteInPlace(const QString &path, const QByteArray &content) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = content.isEmpty() ? 0 : ::posix_fallocate(fd, 0, off_t(content.size()));
    if (error == 0) {
        errno = 0;
        if (!WriteAll(fd, content.constData(), content.size()) || ::ftruncate(fd, off_t(content.size())) != 0 ||
            ::fsync(fd) != 0)
            error = errno;
    }
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

std::optional<QString> Reason(int error) {
    if (error == 0)
        return std::nullopt;
    return WriteFailureReason(error);
}

}  // namespace

std::optional<QString> ReplaceFile(const QString &path, const QByteArray &content, Rewrite how) {
    int error = Replace(path, [&](int fd) { return WriteAll(fd, content.constData(), content.size()); });
    if ((error == EACCES || error == EPERM) && how == Rewrite::InPlaceWhenFolderLocked && QFileInfo(path).isFile() &&
        QFileInfo(path).isWritable())
        error = RewriteInPlace(path, content);
    return Reason(error);
}

std::optional<QString> ReplaceFileWithCopy(const QString &from, const QString &to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return QStringLiteral("lecture impossible de %1").arg(QFileInfo(from).fileName());
    bool unreadable = false;
    const int error = Replace(to, [&](int fd) {
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (;;) {
            const qint64 n = source.read(block.data(), block.size());
            if (n < 0) {
                unreadable = true;
                return false;
            }
            if (n == 0)
                return true;
            if (!WriteAll(fd, block.constData(), n))
                return false;
        }
    });
    if (error != 0 && unreadable)
        return QStringLiteral("lecture impossible de %1").arg(QFileInfo(from).fileName());
    return Reason(error);
}

std::optional<QString> WriteIfChanged(const QString &path, const QByteArray &content) {
    // Each file's last check. UI thread only.
    static QHash<QString, Checked> checked;
    const QByteArray native = QFile::encodeName(path);
    struct stat now {};
    bool exists = stat(native.constData(), &now) == 0;
    auto known = checked.find(path);
    if (exists && known != checked.end() && known->content == content && SameFile(known->seen, now))
        return std::nullopt;
    if (!exists || ReadWholeFile(path) != content) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (std::optional<QString> failure = ReplaceFile(path, content))
            return failure;
        if (stat(native.constData(), &now) != 0)
            return std::nullopt;
    }
    checked.insert(path, {content, now});
    return std::nullopt;
}

}  // namespace base
