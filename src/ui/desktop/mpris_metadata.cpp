/*
 * Turns plain facts about a track or a station into the map of metadata sent over D-Bus, each
 * value in the type its key calls for.
 */
#include "ui/desktop/mpris_metadata.h"

#include <QDBusObjectPath>
#include <QStringList>
#include <cmath>

QString DeckTrackId(uint32_t n) { return QStringLiteral("/org/ondelys/Ondelys/Track/%1").arg(n); }
QString StationTrackId(uint32_t n) { return QStringLiteral("/org/ondelys/Ondelys/Station/%1").arg(n); }

int64_t Microseconds(double seconds) {
    // Written as a negation so that NaN, which fails every comparison, also gives 0 instead of
    // reaching llround.
    if (!(seconds > 0))
        return 0;
    return std::llround(seconds * 1e6);
}

QVariantMap MetadataOf(const TrackFacts &facts) {
    QVariantMap m;
    // Wrapped as an object path, since a plain QString would go out as a D-Bus string.
    m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(facts.trackId)));
    if (facts.lengthUs >= 0)
        m.insert(QStringLiteral("mpris:length"), QVariant::fromValue(qlonglong(facts.lengthUs)));
    const auto text = [&m](const char *key, const QString &value) {
        if (!value.isEmpty())
            m.insert(QString::fromLatin1(key), value);
    };
    text("xesam:title", facts.title);
    text("xesam:album", facts.album);
    text("xesam:url", facts.url);
    const auto list = [&m](const char *key, const QString &value) {
        if (!value.isEmpty())
            m.insert(QString::fromLatin1(key), QStringList{value});
    };
    list("xesam:artist", facts.artist);
    list("xesam:albumArtist", facts.albumArtist);
    list("xesam:genre", facts.genre);
    const auto number = [&m](const char *key, int value) {
        if (value > 0)
            m.insert(QString::fromLatin1(key), value);
    };
    number("xesam:trackNumber", facts.trackNumber);
    number("xesam:discNumber", facts.discNumber);
    // Four digits are what the date form holds: 987 becomes "0987-01-01T00:00:00Z", and a year
    // above 9999 is left out.
    if (facts.year > 0 && facts.year <= 9999)
        m.insert(QStringLiteral("xesam:contentCreated"),
                 QStringLiteral("%1-01-01T00:00:00Z").arg(facts.year, 4, 10, QLatin1Char('0')));
    return m;
}
