// What the file manager put on the clipboard.
#pragma once

#include <QStringList>

namespace tk {

// Files and folders copied in the file manager (local file URIs on the clipboard);
// `hasFiles` tells a clipboard without a file list apart from an empty one.
QStringList ClipboardFiles(bool *hasFiles);

}  // namespace tk
