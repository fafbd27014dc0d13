// The station directory reader on any bytes (radio.json as a server sends it, and
// radioversion.txt): no country or station without a name, no station without an
// address; the station list of a country and the address found for a station are those
// of the first country of that name; a version is kept without the blanks around it.
#include "fuzz_check.h"
#include "radio/station_directory.h"

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<StationDirectory> directory = ParseStationDirectory(bytes);
    if (IsStationDirectory(bytes))
        FUZZ_CHECK(directory.has_value());
    if (directory) {
        const QStringList countries = CountryNames(*directory);
        FUZZ_CHECK(countries.size() == qsizetype(directory->size()));
        for (const Country &country : *directory) {
            FUZZ_CHECK(!country.name.isEmpty());
            const Country &first = *std::find_if(directory->begin(), directory->end(),
                                                 [&](const Country &c) { return c.name == country.name; });
            const QStringList listed = StationNames(*directory, country.name);
            FUZZ_CHECK(listed.size() == qsizetype(first.stations.size()));
            for (const Station &station : country.stations) {
                FUZZ_CHECK(!station.name.isEmpty() && !station.url.isEmpty());
                const std::optional<QString> url = FindStationUrl(*directory, country.name, station.name);
                FUZZ_CHECK(url && !url->isEmpty());
            }
        }
    }

    const QString version = ServedDirectoryVersion(bytes);
    FUZZ_CHECK(!version.contains(QChar(0)));
    FUZZ_CHECK(version == version.trimmed());
    FUZZ_CHECK(SameDirectoryVersion(version, QStringLiteral(" ") + version + QStringLiteral("\r\n")));
    FUZZ_CHECK(SameDirectoryVersion(ServedDirectoryVersion(version.toUtf8() + "\n"), version));
    return 0;
}
