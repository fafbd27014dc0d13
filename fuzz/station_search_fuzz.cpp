// The public station directory's answers on any bytes (a search's results, a facet list):
// every station listed has a name and an address to play and was not found broken; every
// facet has a name and stations; a row reads from the station's name; the request paths
// built from any text stay one path with its query.
#include "fuzz_check.h"
#include "radio/station_results.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const std::optional<std::vector<FoundStation>> stations = ParseStationResults(bytes)) {
        for (const FoundStation &s : *stations) {
            FUZZ_CHECK(!s.name.isEmpty() && !s.playUrl().isEmpty() && s.lastCheckOk);
            FUZZ_CHECK(s.bitrate >= 0 && s.votes >= 0 && s.clickCount >= 0);
            FUZZ_CHECK(ResultRowText(s).startsWith(s.name));
        }
        FUZZ_CHECK(!ResultCountText(int(stations->size())).isEmpty());
    }
    if (const std::optional<std::vector<Facet>> facets = ParseFacets(bytes))
        for (const Facet &f : *facets)
            FUZZ_CHECK(!f.name.isEmpty() && f.stationCount > 0);

    const QString text = QString::fromUtf8(bytes);
    const QString path = StationSearchPath({text, text, text, text});
    FUZZ_CHECK(path.startsWith(QStringLiteral("/json/stations/search?")));
    FUZZ_CHECK(path.count(QLatin1Char('?')) == 1 && !path.contains(QLatin1Char('#')) && !path.contains(QLatin1Char(' ')));
    FUZZ_CHECK(path.contains(QStringLiteral("hidebroken=true")));
    const QString click = StationClickPath(text);
    FUZZ_CHECK(click.startsWith(QStringLiteral("/json/url/")) && click.indexOf(QLatin1Char('/'), 10) < 0);
    FUZZ_CHECK(!click.contains(QLatin1Char('?')));
    return 0;
}
