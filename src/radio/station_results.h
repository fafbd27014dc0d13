// The public station directory's answers: its search results and its facets (countries,
// languages, tags), and the address of each request. Pure functions from text to values.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

struct FoundStation {
    QString id = {};  // the directory's stationuuid
    QString name = {};
    QString url = {};          // as the station gave it
    QString resolvedUrl = {};  // its playlists and redirects already followed by the directory
    QString codec = {};
    int bitrate = 0;  // kbit/s, 0 when unknown
    QString countryCode = {};
    QString country = {};
    QString language = {};
    QString tags = {};
    bool hls = false;
    bool lastCheckOk = true;
    int votes = 0;
    int clickCount = 0;

    // The address to play: the resolved one when the directory has it.
    QString playUrl() const { return resolvedUrl.isEmpty() ? url : resolvedUrl; }
};

// UTF-8 JSON whose root is an array of stations. Nothing when it is not; members of another
// type read as empty or 0, and a station without a name or an address is left out, as is one
// the directory's daily check found broken.
std::optional<std::vector<FoundStation>> ParseStationResults(const QByteArray &json);

struct Facet {
    QString name;     // as the directory writes it ("french", "jazz", "France")
    QString code;     // a country's two letters; empty for languages and tags
    int stationCount = 0;
};
// /json/countries, /json/languages, /json/tags: an array of {"name", "iso_3166_1"?,
// "stationcount"}. Nothing when not that; a facet without a name or without stations is
// left out.
std::optional<std::vector<Facet>> ParseFacets(const QByteArray &json);

// How a row of the results is read: "FIP, France, MP3 128 kbit/s". Parts the directory
// does not know are left out.
QString ResultRowText(const FoundStation &station);
// "23 stations", "1 station", "Aucune station".
QString ResultCountText(int count);

struct StationQuery {
    QString name;
    QString countryCode;
    QString language;
    QString tag;
    int limit = 100;
};
// The path and query of a search: broken stations hidden, the most listened to first.
QString StationSearchPath(const StationQuery &query);
// The path that counts a listener's click on a station.
QString StationClickPath(const QString &id);
