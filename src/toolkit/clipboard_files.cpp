/*
 * Lists the clipboard's local files; `hasFiles` is written in every case, so it must not be null.
 */
#include "toolkit/clipboard_files.h"

#include "base/os_services.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tk {

QStringList ClipboardFiles(bool *hasFiles) {
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    QStringList files = data ? base::LocalFilesOf(*data) : QStringList();
    *hasFiles = !files.isEmpty();
    return files;
}

}  // namespace tk
