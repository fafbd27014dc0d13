#include "base/file_rewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <sys/stat.h>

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

}  // namespace

std::optional<QByteArray> ReadWholeFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

void WriteIfChanged(const QString &path, const QByteArray &content) {
    // Each file's last check. UI thread only.
    static QHash<QString, Checked> checked;
    const QByteArray native = QFile::encodeName(path);
    struct stat now {};
    bool exists = stat(native.constData(), &now) == 0;
    auto known = checked.find(path);
    if (exists && known != checked.end() && known->content == content && SameFile(known->seen, now))
        return;
    if (!exists || ReadWholeFile(path) != content) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(content);
        if (!file.commit() || stat(native.constData(), &now) != 0)
            return;
    }
    checked.insert(path, {content, now});
}

}  // namespace base
