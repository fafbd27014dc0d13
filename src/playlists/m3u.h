// M3U playlists as text: reading path lines, writing the extended format.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// The path lines of an M3U file's bytes, in order. A leading byte-order mark is
// dropped, bytes that are not valid UTF-8 are read as Latin-1, lines end at LF,
// CR or CR LF, each line is stripped of spaces, empty and "#" lines are passed
// over, and a relative path is resolved against `m3uFolder` (absolute paths and
// URLs stay as written).
QStringList ParseM3u(const QByteArray &bytes, const QString &m3uFolder);

struct M3uTrack {
    QString artist, title, path;
};

// The exact bytes the player writes: UTF-8 without a byte-order mark, CR LF after
// every line, "#EXTM3U", then "#EXTINF:0,artist - title" and the path per track.
QByteArray FormatM3u(const std::vector<M3uTrack> &tracks);
