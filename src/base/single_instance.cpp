#include "base/os_services.h"

#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace base {

bool AcquireSingleInstance() {
    QString folder = PrivateRuntimeFolder();
    if (folder.isEmpty())
        return true;  // nowhere safe to keep the lock: better run than refuse
    QByteArray path = QFile::encodeName(folder + QStringLiteral("/instance.lock"));
    int fd = open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return true;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    // The descriptor stays open, and the lock held, until the process ends.
    return true;
}

}  // namespace base
