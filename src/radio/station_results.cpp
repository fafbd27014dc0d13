/*
 * Translates between the public directory's JSON and the program's values, and words the results
 * for the listener. Answers pass through ParseArray, which tells a bad answer (nothing) from an
 * empty one (an empty list). Text, Number and Flag then read each member with a fallback, so one
 * odd member does not lose the whole answer. In the other direction, a query or an id becomes a
 * percent-encoded request path. No state is kept between calls.
 */
#include "station_results.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

namespace {

std::optional<QJsonArray> ParseArray(const QByteArray &json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Valid JSON with an object as its root is refused too.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    return document.array();
}

// The directory writes numbers as numbers, and some mirrors as texts.
// None of them is below 0: what is not a count reads as 0.
int Number(const QJsonValue &value) {
    const double d = value.isString() ? value.toString().toDouble() : value.toDouble();
    // 128 and "128" both give 128; -1, 3e9 and unreadable text give 0. The upper bound keeps the
    // cast within an int's range.
    return d >= 0 && d < 2e9 ? int(d) : 0;
}

// A missing member, or one neither boolean nor number, takes `otherwise`, so the caller chooses
// which way doubt falls.
bool Flag(const QJsonValue &value, bool otherwise) {
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toInt() != 0;
    return otherwise;
}

QString Text(const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)).toString().trimmed(); }

}  // namespace

std::optional<std::vector<FoundStation>> ParseStationResults(const QByteArray &json) {
    const std::optional<QJsonArray> array = ParseArray(json);
    if (!array)
        return std::nullopt;
    std::vector<FoundStation> stations;
    for (const QJsonValue &v : *array) {
        const QJsonObject o = v.toObject();
        FoundStation s;
        s.id = Text(o, "stationuuid");
        s.name = Text(o, "name");
        s.url = Text(o, "url");
        s.resolvedUrl = Text(o, "url_resolved");
        s.codec = Text(o, "codec");
        s.bitrate = Number(o.value(QLatin1String("bitrate")));
        s.countryCode = Text(o, "countrycode").toUpper();
        s.country = Text(o, "country");
        // The code stands in for a missing country name, so that the row still shows where the
        // station is.
        if (s.country.isEmpty())
            s.country = s.countryCode;
        s.language = Text(o, "language");
        s.tags = Text(o, "tags");
        s.hls = Flag(o.value(QLatin1String("hls")), false);
        // Without this member a station counts as working; a false default would drop it below.
        s.lastCheckOk = Flag(o.value(QLatin1String("lastcheckok")), true);
        s.votes = Number(o.value(QLatin1String("votes")));
        s.clickCount = Number(o.value(QLatin1String("clickcount")));
        // A server that ignored hidebroken still does not list a silent station.
        if (s.name.isEmpty() || s.playUrl().isEmpty() || !s.lastCheckOk)
            continue;
        stations.push_back(std::move(s));
    }
    return stations;
}

std::optional<std::vector<Facet>> ParseFacets(const QByteArray &json) {
    const std::optional<QJsonArray> array = ParseArray(json);
    if (!array)
        return std::nullopt;
    std::vector<Facet> facets;
    for (const QJsonValue &v : *array) {
        const QJsonObject o = v.toObject();
        // Languages and tags have no iso_3166_1 member, which Text reads as an empty code.
        Facet f{Text(o, "name"), Text(o, "iso_3166_1").toUpper(), Number(o.value(QLatin1String("stationcount")))};
        if (!f.name.isEmpty() && f.stationCount > 0)
            facets.push_back(std::move(f));
    }
    return facets;
}

QString ResultRowText(const FoundStation &station) {
    QStringList parts{station.name};
    if (!station.country.isEmpty())
        parts << station.country;
    // "mp3" at 128 gives "MP3 128 kbit/s", at 0 just "MP3"; without a codec the bitrate stands
    // alone, with no leading space.
    QString sound = station.codec.toUpper();
    if (station.bitrate > 0)
        sound += (sound.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("%1 kbit/s").arg(station.bitrate);
    if (!sound.isEmpty())
        parts << sound;
    return parts.join(QStringLiteral(", "));
}

QString ResultCountText(int count) {
    if (count == 0)
        return QStringLiteral("Aucune station");
    return count == 1 ? QStringLiteral("1 station") : QStringLiteral("%1 stations").arg(count);
}

QString StationSearchPath(const StationQuery &query) {
    QUrlQuery q;
    const auto add = [&](const char *key, const QString &value) {
        // Encoded beforehand because QUrlQuery leaves a "+" as it is, and servers commonly read
        // that as a space: "a+b" is sent as "a%2Bb". An empty filter is left out of the query
        // altogether.
        if (!value.isEmpty())
            q.addQueryItem(QLatin1String(key), QString::fromUtf8(QUrl::toPercentEncoding(value)));
    };
    add("name", query.name);
    add("countrycode", query.countryCode);
    add("language", query.language);
    add("tag", query.tag);
    q.addQueryItem(QStringLiteral("hidebroken"), QStringLiteral("true"));
    q.addQueryItem(QStringLiteral("order"), QStringLiteral("clickcount"));
    q.addQueryItem(QStringLiteral("reverse"), QStringLiteral("true"));
    q.addQueryItem(QStringLiteral("offset"), QStringLiteral("0"));
    q.addQueryItem(QStringLiteral("limit"), QString::number(query.limit));
    // A search for the name "jazz fm" alone ends as
    // name=jazz%20fm&hidebroken=true&order=clickcount&reverse=true&offset=0&limit=100 after the
    // question mark.
    return QStringLiteral("/json/stations/search?") + q.toString(QUrl::FullyEncoded);
}

QString StationClickPath(const QString &id) {
    // A slash in the id is encoded too, so the id stays a single path segment.
    return QStringLiteral("/json/url/") + QString::fromUtf8(QUrl::toPercentEncoding(id));
}
