// The tag library (TagLib's C binding), loaded at run time.
#pragma once

#include <QString>

// Loads the binding by name and resolves what import needs; false when it cannot
// be loaded, and import then leaves tags empty.
bool LoadTagLibrary();
bool TagLibraryLoaded();

struct FileTags {
    bool opened = false;
    // Each is set only when the file has that tag.
    bool hasTitle = false, hasArtist = false, hasAlbum = false;
    QString title, artist, album;
    int lengthSeconds = -1;  // -1 when the file gives no audio properties
};

// Opens, reads and closes one file through the binding; opened=false when the
// library is absent or cannot open the file. Safe to call from several threads.
FileTags ReadFileTags(const QString &path);
// The same for a name the caller has just found to be a regular file; `native` is
// its encoded form.
FileTags ReadRegularFileTags(const QString &path, const QByteArray &native);

// How many files the binding was asked to open since start-up (tests check the skip rule with it).
long TagFilesOpened();
