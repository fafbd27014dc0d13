#include "audio_fixtures.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace fixtures {

namespace {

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

// The tag library reads WAV tags from an "id3 " chunk only, which ffmpeg does not write.
bool AddId3Chunk(const QString &path, const Tags &tags) {
    std::vector<std::pair<QByteArray, QByteArray>> frames;
    auto add = [&](const char *id, const QString &value) {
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
    if (tag.size() % 2)
        tag += '\0';
    wav += "id3 " + LittleEndian32(quint32(tag.size())) + tag;
    wav.replace(4, 4, LittleEndian32(quint32(wav.size() - 8)));
    file.seek(0);
    return file.write(wav) == wav.size();
}

}  // namespace

QByteArray Id3v24Tag(const std::vector<std::pair<QByteArray, QByteArray>> &frames) {
    QByteArray body;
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
    QFile::remove(path);
    return QFile::rename(work, path);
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
