/*
 * Turns directory JSON into countries and stations, answers lookups by name in the result, and
 * compares directory versions. Parsing drops nameless and addressless entries, so the lookups need
 * no such checks. Both JSON functions share one parser; BareVersion likewise serves both version
 * functions, so a served and a stored version are trimmed alike.
 */
#include "station_directory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

std::optional<QJsonDocument> ParseJson(const QByteArray &text) {
    static const QByteArray kBom("\xEF\xBB\xBF");
    QJsonParseError error{};
    // The mark takes three bytes in UTF-8, hence mid(3).
    QJsonDocument document = QJsonDocument::fromJson(text.startsWith(kBom) ? text.mid(3) : text, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

}  // namespace

std::optional<StationDirectory> ParseStationDirectory(const QByteArray &text) {
    std::optional<QJsonDocument> document = ParseJson(text);
    if (!document)
        return std::nullopt;
    StationDirectory directory;
    // An object as root gives an empty array here, so the loop does not run; IsStationDirectory is
    // the stricter test.
    for (const QJsonValue &c : document->array()) {
        Country country{c[QLatin1String("pays")].toString(), {}};
        if (country.name.isEmpty())
            continue;
        for (const QJsonValue &s : c[QLatin1String("radios")].toArray()) {
            Station station{s[QLatin1String("nom")].toString(), s[QLatin1String("url")].toString()};
            if (!station.name.isEmpty() && !station.url.isEmpty())
                country.stations.push_back(station);
        }
        // A country is kept even when none of its stations were, so CountryNames still lists it.
        directory.push_back(country);
    }
    return directory;
}

bool IsStationDirectory(const QByteArray &body) {
    std::optional<QJsonDocument> document = ParseJson(body);
    return document && document->isArray();
}

namespace {

// Without blanks, line breaks and byte-order marks (an editor on Windows may save one, and
// decoding keeps it or not depending on where it stands) around it.
QString BareVersion(const QString &text) {
    const auto blank = [](QChar c) { return c.isSpace() || c == QChar(0xFEFF); };
    // For " 1\r\n", begin stops at 1 and end at 2, which leaves "1". In a text of blanks alone
    // begin reaches end, the second loop does not run and the result is empty.
    qsizetype begin = 0, end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

}  // namespace

QString ServedDirectoryVersion(const QByteArray &body) {
    const qsizetype zero = body.indexOf('\0');
    return BareVersion(QString::fromUtf8(zero < 0 ? body : body.left(zero)));
}

bool SameDirectoryVersion(const QString &served, const QString &stored) {
    // Blanks inside still count: "1 0" and "10" differ.
    return BareVersion(served) == BareVersion(stored);
}

QStringList CountryNames(const StationDirectory &directory) {
    QStringList names;
    for (const Country &c : directory)
        names << c.name;
    return names;
}

QStringList StationNames(const StationDirectory &directory, const QString &country) {
    QStringList names;
    for (const Country &c : directory) {
        if (c.name != country)
            continue;
        for (const Station &s : c.stations)
            names << s.name;
        break;
    }
    return names;
}

std::optional<QString> FindStationUrl(const StationDirectory &directory, const QString &country,
                                      const QString &station) {
    // A station missing from one country of that name is sought in the next one so named, whereas
    // StationNames stops at the first.
    for (const Country &c : directory) {
        if (c.name != country)
            continue;
        for (const Station &s : c.stations)
            if (s.name == station)
                return s.url;
    }
    return std::nullopt;
}
