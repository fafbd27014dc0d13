#include "os_services.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace tk {

QStringList ClipboardFiles(bool *hasFiles) {
    QStringList files;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (data && data->hasUrls()) {
        for (const QUrl &url : data->urls())
            if (url.isLocalFile())
                files << url.toLocalFile();
    }
    *hasFiles = !files.isEmpty();
    return files;
}

}  // namespace tk
