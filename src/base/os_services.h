// The operating-system services the player uses, behind plain functions.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class QMimeData;

namespace base {

// $XDG_DATA_HOME/Ondelys (default ~/.local/share/Ondelys), without a trailing slash.
QString DataFolder();
// $XDG_RUNTIME_DIR/ondelys, else a 0700 folder of ours under the temp dir; empty when
// no private folder can be had (an existing one that is not ours, or not private, is refused).
QString PrivateRuntimeFolder();
// True for the first instance; the lock lives until the process ends.
bool AcquireSingleInstance();

// dlopen/dlsym. Handles are opaque; nullptr on failure.
void *LoadLibrary(const QString &pathOrName);
void *LibraryFunction(void *library, const char *name);
void FreeLibrary(void *library);

// The local files a list of file URIs names, as a paste receives it (text/uri-list);
// entries that are not local files, or name no possible file, are left out.
QStringList LocalFilesOf(const QMimeData &data);

// Size in bytes, -1 when the path names no regular file.
int64_t FileSize(const QString &path);
bool IsFolder(const QString &path);
// Last-write time in local time, whole seconds since 1970 of that clock; 0 for no file.
int64_t FileStamp(const QString &path);
struct FolderEntry {
    QString name;
    bool isFolder;
    bool isLink;  // a symbolic link (to a folder or a file): walks must guard against loops
};
// The entries of a folder in the order the file system gives them, without . and ..
std::vector<FolderEntry> ListFolder(const QString &folder);
// Copies, replacing the target; false with `error` set on failure.
bool CopyFile(const QString &from, const QString &to, QString *error);

}  // namespace base
