/*
 * Makes audio files for tests by having ffmpeg encode a sine tone, then derives broken variants
 * from the bytes of good ones. Tags reach a tone either as ffmpeg metadata arguments or, for a WAV
 * from MakeTone, as an ID3v2.4 tag built here and appended as a chunk. The damaged copies are made
 * purely in memory from bytes the caller has read, and the caller writes them out. The byte-order
 * helpers serve both paths, since each container stores its sizes differently.
 */
#include "audio_fixtures.h"

#include <QDateTime>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace fixtures {

namespace {

// Seven bits go in each byte, highest first, so no byte has its top bit set; 300 becomes 00 00 02
// 2C. Sizes must stay below 2^28.
QByteArray SyncSafe(int size) {
    QByteArray bytes;
    for (int shift : {21, 14, 7, 0})
        bytes += char((size >> shift) & 0x7F);
    return bytes;
}

QByteArray LittleEndian32(quint32 value) {
    QByteArray bytes;
    for (int shift : {0, 8, 16, 24})
        bytes += char((value >> shift) & 0xFF);
    return bytes;
}

QByteArray BigEndian32(quint32 value) {
    QByteArray bytes = LittleEndian32(value);
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

// Flips bits all over the first 64 bytes, where every format keeps its header.
QByteArray FlipHeader(QByteArray bytes) {
    // One bit changes in every third byte, and the bit moves with the index: bit 0 of byte 0, bit
    // 3 of byte 3, bit 1 of byte 9.
    for (int i = 0; i < 64 && i < bytes.size(); i += 3)
        bytes[i] = char(bytes[i] ^ (1 << (i % 8)));
    return bytes;
}

// The four-byte size found `after` bytes past `marker` (negative: before it), replaced by `size`.
QByteArray ClaimSize(QByteArray bytes, const QByteArray &marker, int after, const QByteArray &size) {
    // Only the first occurrence counts; without the marker the bytes come back unchanged.
    const qsizetype at = bytes.indexOf(marker);
    if (at >= 0 && at + after >= 0)
        bytes.replace(at + after, 4, size);
    return bytes;
}

// The tag library reads WAV tags from an "id3 " chunk only, which ffmpeg does not write.
bool AddId3Chunk(const QString &path, const Tags &tags) {
    std::vector<std::pair<QByteArray, QByteArray>> frames;
    auto add = [&](const char *id, const QString &value) {
        // The leading byte 3 declares the text as UTF-8 in ID3v2.4.
        if (!value.isEmpty())
            frames.push_back({QByteArray(id), QByteArray(1, '\x03') + value.toUtf8()});
    };
    add("TIT2", tags.title);
    add("TPE1", tags.artist);
    add("TALB", tags.album);
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray wav = file.readAll();
    QByteArray tag = Id3v24Tag(frames);
    // RIFF chunks start at even offsets. The padding is added before the chunk size is taken, so
    // that size counts it while the tag's own header does not.
    if (tag.size() % 2)
        tag += '\0';
    wav += "id3 " + LittleEndian32(quint32(tag.size())) + tag;
    // The RIFF size at offset 4 covers everything after the first eight bytes, so it must grow
    // with the new chunk.
    wav.replace(4, 4, LittleEndian32(quint32(wav.size() - 8)));
    // Reading left the position at the end; rewinding overwrites the file in place, which suffices
    // because it only grows.
    file.seek(0);
    return file.write(wav) == wav.size();
}

}  // namespace

QByteArray Id3v24Tag(const std::vector<std::pair<QByteArray, QByteArray>> &frames) {
    QByteArray body;
    // Each frame is a four-byte id, its size, two zero flag bytes and the content: "TIT2" with six
    // bytes of content takes 16 bytes, and the whole tag 26.
    for (const auto &[id, content] : frames)
        body += id + SyncSafe(int(content.size())) + QByteArray(2, '\0') + content;
    return QByteArray("ID3\x04\x00\x00", 6) + SyncSafe(int(body.size())) + body;
}

bool MakeTone(const QString &path, const Tags &tags, double seconds) {
    const QString extension = QFileInfo(path).suffix().toLower();
    // ffmpeg picks the container from the extension, which it reads case-sensitively.
    const QString work = path + QStringLiteral(".tmp.") + extension;
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=440:duration=%1").arg(seconds)};
    if (extension == QLatin1String("mp3"))
        args << QStringLiteral("-c:a") << QStringLiteral("libmp3lame") << QStringLiteral("-id3v2_version")
             << QStringLiteral("3");
    else if (extension == QLatin1String("m4a"))
        args << QStringLiteral("-c:a") << QStringLiteral("aac");
    else if (extension == QLatin1String("ogg"))
        args << QStringLiteral("-c:a") << QStringLiteral("libvorbis");
    auto tag = [&](const char *key, const QString &value) {
        if (!value.isEmpty())
            args << QStringLiteral("-metadata") << QString::fromLatin1(key) + QLatin1Char('=') + value;
    };
    const bool wav = extension == QLatin1String("wav");
    if (!wav)
        tag("title", tags.title);
    if (!wav) {
        tag("artist", tags.artist);
        tag("album", tags.album);
    }
    args << work;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return false;
    if (wav && !AddId3Chunk(work, tags))
        return false;
    // QFile::rename refuses to replace an existing file, so the old one has to go first.
    QFile::remove(path);
    return QFile::rename(work, path);
}

bool MakeTaggedTone(const QString &path, const std::vector<std::pair<QString, QString>> &tags, double seconds) {
    const QString extension = QFileInfo(path).suffix().toLower();
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=440:duration=%1").arg(seconds)};
    if (extension == QLatin1String("oga"))
        args << QStringLiteral("-c:a") << QStringLiteral("libvorbis") << QStringLiteral("-f") << QStringLiteral("ogg");
    else if (extension.startsWith(QLatin1String("aif")))
        args << QStringLiteral("-write_id3v2") << QStringLiteral("1") << QStringLiteral("-f") << QStringLiteral("aiff");
    for (const auto &[key, value] : tags)
        args << QStringLiteral("-metadata") << key + QLatin1Char('=') + value;
    args << path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

QMap<QString, QByteArray> DamagedCopies(const QMap<QString, QByteArray> &good) {
    QMap<QString, QByteArray> damaged;
    for (auto it = good.cbegin(); it != good.cend(); ++it) {
        damaged["truncated." + it.key()] = it.value().left(it.value().size() * 2 / 5);
        damaged["zeros." + it.key()] = QByteArray(it.value().size(), '\0');
        damaged["flipped." + it.key()] = FlipHeader(it.value());
    }
    const QByteArray mp3 = good.value("mp3"), m4a = good.value("m4a"), wav = good.value("wav"), ogg = good.value("ogg");
    // The tag size sits at offset 6 of the header; four 7f bytes are the largest sync-safe value,
    // 268435455.
    damaged["huge_tag.mp3"] = ClaimSize(mp3, "ID3", 6, QByteArray("\x7f\x7f\x7f\x7f", 4));
    // Offset 14 is the first frame's size, after the ten-byte tag header and the four-byte id. The
    // tag header keeps its true size, so only the frame overruns.
    damaged["huge_frame.mp3"] = Id3v24Tag({{"TIT2", "\x03" "Titre"}}).replace(14, 4, "\x7f\x7f\x7f\x7f") +
                                mp3.mid(mp3.indexOf("\xff\xfb"));
    // An MP4 atom's size comes just before its type, hence the negative offset.
    damaged["huge_atom.m4a"] = ClaimSize(m4a, "moov", -4, BigEndian32(0xfffffff0));
    damaged["huge_chunk.wav"] = wav + "LIST" + LittleEndian32(0xfffffff0) + QByteArray(64, 'x');
    // The marker is seven bytes long, so this hits the vendor string's length, the first field of
    // the comment block.
    damaged["huge_comment.ogg"] = ClaimSize(ogg, "\x03vorbis", 7, LittleEndian32(0xfffffff0));
    return damaged;
}

bool WriteFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool SetWriteTime(const QString &path, qint64 secondsSince1970) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    return file.setFileTime(QDateTime::fromSecsSinceEpoch(secondsSince1970, Qt::UTC),
                            QFileDevice::FileModificationTime);
}

}  // namespace fixtures
