/*
 * Writes the two embedded libraries to disk and reports a path only for a copy that was read back
 * and found equal to its image.
 */
#include "engine_images.h"

#include "base/os_services.h"

#include <QFile>
#include <QSaveFile>

extern "C" {
// Only the addresses of these symbols matter: an image's size is its end minus its start.
extern const char ondelys_engine_image[];
extern const char ondelys_engine_image_end[];
extern const char ondelys_plugin_image[];
extern const char ondelys_plugin_image_end[];
}

namespace {

bool HoldsExactly(const QString &path, QByteArrayView image) {
    QFile file(path);
    // The size is compared first, so a file of another length is refused without being read.
    if (!file.open(QIODevice::ReadOnly) || file.size() != image.size())
        return false;
    return QByteArrayView(file.readAll()) == image;
}

}  // namespace

bool PlaceVerifiedFile(const QString &folder, const QString &name, QByteArrayView image) {
    if (folder.isEmpty() || image.isEmpty())
        return false;
    const QString path = folder + '/' + name;
    if (HoldsExactly(path, image))
        return true;
    QSaveFile file(path);
    // Until commit succeeds the old file stays in place; a short write returns early and QSaveFile
    // drops its temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(image.data(), image.size()) != image.size() || !file.commit())
        return false;
    return HoldsExactly(path, image);
}

EngineFiles WriteEngineImages() {
    const QString folder = base::PrivateRuntimeFolder();
    QByteArrayView engine(ondelys_engine_image, ondelys_engine_image_end - ondelys_engine_image);
    QByteArrayView plugin(ondelys_plugin_image, ondelys_plugin_image_end - ondelys_plugin_image);
    EngineFiles files;
    // Each file is placed on its own, so one failure leaves only that path empty.
    if (PlaceVerifiedFile(folder, QStringLiteral("libondelys_audio.so"), engine))
        files.engine = folder + QStringLiteral("/libondelys_audio.so");
    if (PlaceVerifiedFile(folder, QStringLiteral("libondelys_audio_aac.so"), plugin))
        files.plugin = folder + QStringLiteral("/libondelys_audio_aac.so");
    return files;
}
