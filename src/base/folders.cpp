#include "base/os_services.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace base {

QString DataFolder() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Ondelys");
}

namespace {

// A folder we may trust with code we load: ours, not a link, readable by us alone.
bool IsPrivateFolder(const QString &path) {
    struct stat st {};
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

QString MakePrivateFolder(const QString &path) {
    mkdir(QFile::encodeName(path).constData(), 0700);
    return IsPrivateFolder(path) ? path : QString();
}

}  // namespace

QString PrivateRuntimeFolder() {
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) {
        // Our own test harnesses point XDG_RUNTIME_DIR at a folder that may not exist yet.
        if (!QFileInfo::exists(runtime))
            MakePrivateFolder(runtime);
        if (IsPrivateFolder(runtime))
            return MakePrivateFolder(runtime + QStringLiteral("/ondelys"));
    }
    return MakePrivateFolder(QDir::tempPath() + QStringLiteral("/ondelys-") + QString::number(geteuid()));
}

}  // namespace base
