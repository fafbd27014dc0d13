// Whether bytes hold MPEG audio: a pure check run before handing an .mp3 to the tag
// library, which otherwise scans the whole of a file without frames for one (a zero-filled
// or random 10 MB file took over a second).
#pragma once

#include <QByteArray>

// Where the audio of an MP3 file starts: past its ID3v2 tag when `head` (the file's
// first 10 bytes or more) begins with one, else 0.
qint64 Id3v2TagSize(const QByteArray &head);
// True when `bytes` hold two MPEG audio frame headers in a row, the second where the
// first frame's length says, with the same version, layer and sample rate.
bool HoldsMpegFrames(const QByteArray &bytes);
