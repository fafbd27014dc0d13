// The clipboard's list of copied files as a paste receives it: any bytes as a
// text/uri-list give local file paths only, none empty and none holding a NUL.
#include "fuzz_check.h"
#include "base/os_services.h"

#include <QMimeData>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    QMimeData mime;
    mime.setData(QStringLiteral("text/uri-list"), QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    for (const QString &path : base::LocalFilesOf(mime))
        FUZZ_CHECK(!path.isEmpty() && !path.contains(QChar(0)));
    return 0;
}
