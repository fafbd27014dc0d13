// The settings reader on any bytes: both files' keys are looked up and read as
// the player reads them; and a value the writer writes is read back unchanged.
#include "base/ini_format.h"
#include "fuzz_check.h"

#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const ini::Document doc(bytes);
    for (const char *key : {"DevicePrincipal", "DevicePreecoute"})
        if (auto v = doc.value("Player", key)) ini::ParseInt(*v);
    for (const char *key : {"MasterVolume", "Preecoute"})
        if (auto v = doc.value("Player", key)) ini::ParseFloat(*v);
    if (auto v = doc.value("RadioPlayer", "masterradiovolume")) ini::ParseFloat(*v);
    doc.value("RadioVersion", "listeradio");

    // The input as a radio version text: what is written is what is read.
    QString text = QString::fromUtf8(bytes).trimmed();
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')) && !text.startsWith(QLatin1Char('\t'))
        && !text.endsWith(QLatin1Char('\t'))) {
        const QByteArray file = ini::Format({{QStringLiteral("RadioVersion"), {{QStringLiteral("listeradio"), text}}}});
        const auto back = ini::Document(file).value("RadioVersion", "listeradio");
        FUZZ_CHECK(back && *back == text);
    }

    // The input's first bytes as a float: written with six decimals, read back within half a unit of the last.
    if (size >= sizeof(double)) {
        double value;
        std::memcpy(&value, data, sizeof value);
        const double back = ini::ParseFloat(ini::FormatFloat(value));
        if (std::isnan(value))
            FUZZ_CHECK(std::isnan(back));
        else
            FUZZ_CHECK(std::fabs(back - value) <= 5.0000001e-7 + std::fabs(value) * 1e-15);
    }
    return 0;
}
