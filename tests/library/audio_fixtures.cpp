#include "audio_fixtures.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace fixtures {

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
    tag("title", tags.title);
    tag("artist", tags.artist);
    tag("album", tags.album);
    args << work;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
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
