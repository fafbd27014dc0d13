// The station directory file: countries in display order, each with its stations.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct Station {
    QString name;
    QString url;
};

struct Country {
    QString name;
    std::vector<Station> stations;
};

using StationDirectory = std::vector<Country>;

// UTF-8 JSON, a leading byte-order mark allowed. Nothing when the text is not JSON; a root
// that is not an array is an empty directory. Members of another type read as empty, and
// entries left without a name (or a station without an address) are skipped: a blank row
// says nothing to a listener.
std::optional<StationDirectory> ParseStationDirectory(const QByteArray &text);
// A download worth keeping: JSON whose root is an array.
bool IsStationDirectory(const QByteArray &body);

// The version a server's radioversion.txt names: its text up to a zero byte, without the
// blanks, line breaks and byte-order marks around it (a file saved with a final line break
// still says "1").
QString ServedDirectoryVersion(const QByteArray &body);
// Blanks, line breaks and byte-order marks around either version do not make them differ.
bool SameDirectoryVersion(const QString &served, const QString &stored);

QStringList CountryNames(const StationDirectory &directory);
// The stations of the first country of that name.
QStringList StationNames(const StationDirectory &directory, const QString &country);
// The first station so named in the countries of that name, in order.
std::optional<QString> FindStationUrl(const StationDirectory &directory, const QString &country,
                                      const QString &station);
