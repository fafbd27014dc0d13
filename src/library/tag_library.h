// Tags and lengths through TagLib's C++ interface, read through a descriptor the caller
// holds, so that a file is opened once for its stamp, its frame check and its tags.
#pragma once

#include <QByteArray>
#include <QString>
#include <cmath>

// Silences TagLib's complaints about damaged files before the read-ahead workers start;
// TagLib is linked, so this cannot fail (true).
bool LoadTagLibrary();

// What the tags say beyond the list's columns. Numbers are 0 and gains NaN when absent.
struct ExtraTags {
    QByteArray albumArtist, genre;  // UTF-8, empty when absent
    int trackNumber = 0, discNumber = 0, year = 0;
    // ReplayGain in dB against -18 LUFS (Opus's R128 gains brought to the same reference),
    // peaks with 1.0 at full scale.
    double trackGain = NAN, trackPeak = NAN, albumGain = NAN, albumPeak = NAN;
};

struct FileTags {
    bool opened = false;
    // Each is set only when the file has that tag.
    bool hasTitle = false, hasArtist = false, hasAlbum = false;
    QByteArray title, artist, album;  // UTF-8, valid, without a byte order mark
    ExtraTags extra;
    int lengthSeconds = -1;  // -1 when the file gives no audio properties
};

// Opens, reads and closes one file; opened=false when TagLib cannot read the file.
// Safe to call from several threads.
FileTags ReadFileTags(const QString &path);
// The same for a name the caller has just found to be a regular file; `native` is its
// encoded form. `fd`, when not -1, is a descriptor of that file the caller holds (and
// closes): the frame check and TagLib read through it instead of opening the file again.
FileTags ReadRegularFileTags(const QString &path, const QByteArray &native, int fd = -1);
// The same over any readable descriptor, the name giving only the format (by its extension).
FileTags ReadTagsFrom(int fd, const QString &path);
// Whether the name ends in ".mp3", in any case: the files the frame check reads.
bool IsMp3Name(const QString &path);

// How many files were handed to TagLib since start-up (tests check the skip rule with it).
long TagFilesOpened();

// A tag's number as taggers write it: "3", "3/12", "2009-05-01" give 3, 3, 2009; 0 when none.
int LeadingNumber(const QByteArray &text);
// A ReplayGain text ("-6.52 dB", "+1.2", "0.988"): its number, NaN when none.
double GainNumber(const QByteArray &text);
