// Small audio files made at test time with the ffmpeg CLI.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <utility>
#include <vector>

namespace fixtures {

struct Tags {
    QString title, artist, album;  // an empty text writes no tag
};

// A tone of `seconds` in the format named by the extension (mp3, m4a, ogg, wav;
// any case). False when ffmpeg failed.
bool MakeTone(const QString &path, const Tags &tags, double seconds = 1.0);
// An ID3v2.4 tag holding the given text frames (frame id, then the frame's bytes:
// encoding byte and text).
// A tone of `seconds` in the format named by the extension (flac, opus, oga, aiff, wav,
// wv and the others), its tags written by ffmpeg as given (key, value): Vorbis comments,
// APE items, ID3v2 frames (AIFF) or a WAV's INFO chunk. False when ffmpeg failed.
bool MakeTaggedTone(const QString &path, const std::vector<std::pair<QString, QString>> &tags, double seconds = 2.0);
QByteArray Id3v24Tag(const std::vector<std::pair<QByteArray, QByteArray>> &frames);
bool WriteFile(const QString &path, const QByteArray &bytes);
// Damaged copies of good files given by format ("mp3", "ogg", "m4a", "wav"), by file
// name: each truncated, zero-filled and with bits flipped all over its header, and
// sizes that claim gigabytes (an ID3v2 tag, one of its frames, an MP4 atom, a WAV
// chunk, an Ogg comment block).
QMap<QString, QByteArray> DamagedCopies(const QMap<QString, QByteArray> &goodByFormat);
// Sets the last-write time to `secondsSince1970` (UTC).
bool SetWriteTime(const QString &path, qint64 secondsSince1970);

}  // namespace fixtures
