// Small settings-like files read whole and rewritten only when their bytes change.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace base {

// Nothing when the file cannot be opened.
std::optional<QByteArray> ReadWholeFile(const QString &path);
// Replaces the file only when its bytes differ, through a new file renamed over the old
// one, so a kill mid-write leaves the old file whole; its folder is made when missing.
// A file unchanged since the last call costs one stat. Failures are silent: the next
// call tries again. UI thread only.
void WriteIfChanged(const QString &path, const QByteArray &content);

}  // namespace base
