#include "base/os_services.h"

#include <QMimeData>
#include <QUrl>

namespace base {

QStringList LocalFilesOf(const QMimeData &data) {
    QStringList files;
    if (!data.hasUrls())
        return files;
    for (const QUrl &url : data.urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        // "%00" decodes to a NUL that no file name holds: the system would read the
        // path only up to it and import some other file or folder.
        if (!path.isEmpty() && !path.contains(QChar(0)))
            files << path;
    }
    return files;
}

}  // namespace base
