// The tag library (TagLib's C binding), loaded at run time.
#pragma once

#include <QByteArray>
#include <QString>

// Loads the binding by name and resolves what import needs; false when it cannot
// be loaded, and import then leaves tags empty.
bool LoadTagLibrary();

struct FileTags {
    bool opened = false;
    // Each is set only when the file has that tag.
    bool hasTitle = false, hasArtist = false, hasAlbum = false;
    QByteArray title, artist, album;  // UTF-8, as the binding gives them
    int lengthSeconds = -1;  // -1 when the file gives no audio properties
};

// Opens, reads and closes one file through the binding; opened=false when the
// library is absent or cannot open the file. Safe to call from several threads.
FileTags ReadFileTags(const QString &path);
// The same for a name the caller has just found to be a regular file; `native` is
// its encoded form. `fd`, when not -1, is a descriptor of that file the caller holds
// (and closes): the MP3 frame check reads through it instead of opening the file again.
FileTags ReadRegularFileTags(const QString &path, const QByteArray &native, int fd = -1);
// Whether the name ends in ".mp3", in any case: the files the frame check reads.
bool IsMp3Name(const QString &path);

// How many files the binding was asked to open since start-up (tests check the skip rule with it).
long TagFilesOpened();
