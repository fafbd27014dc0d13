// What the desktop's media controls are told of a track, in the types the interface names.
#include "ui/desktop/mpris_metadata.h"

#include <QDBusObjectPath>
#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

// Checks how the facts of a track become the map of metadata that media controls read.
// Microseconds turns a length in seconds into whole microseconds, and MetadataOf turns a
// TrackFacts into a QVariantMap keyed by the mpris and xesam names. Values are checked for their
// exact metatype as well as their content, and facts that are not known must leave no key behind.
// The track id is the one entry that stays even when there are no facts.
TEST(MprisMetadata, MicrosecondsRoundAndNeverGoBelowZero) {
    const struct {
        // Rounding goes to the nearest microsecond: 0.0000004 s is 0.4 µs and gives 0, 0.0000006 s
        // is 0.6 µs and gives 1, and 225.123456789 s is 225123456.789 µs and gives 225123457. NaN
        // and minus infinity must give 0 too, since converting them straight to an integer is
        // undefined in C++.
        double seconds;
        int64_t us;
    } cases[] = {{0.0, 0},
                 {1.0, 1000000},
                 {0.0000004, 0},
                 {0.0000006, 1},
                 {225.123456789, 225123457},
                 {360000.0, 360000000000},
                 {-3.0, 0},
                 {std::nan(""), 0},
                 {-std::numeric_limits<double>::infinity(), 0}};
    for (const auto &c : cases)
        EXPECT_EQ(Microseconds(c.seconds), c.us) << c.seconds;
}

TEST(MprisMetadata, ATrackInTheTypesOfTheInterface) {
    TrackFacts track;
    track.trackId = DeckTrackId(7);
    track.lengthUs = 225123457;
    track.title = QStringLiteral("Été");
    track.artist = QStringLiteral("Aline");
    track.album = QStringLiteral("Album");
    track.url = QStringLiteral("file:///music/%C3%A9t%C3%A9.mp3");
    const QVariantMap m = MetadataOf(track);
    // The metatype is compared before the value because QVariant's readers convert: toLongLong()
    // would also accept an int, and the wrong D-Bus type would go unseen.
    EXPECT_EQ(m.value("mpris:trackid").metaType(), QMetaType::fromType<QDBusObjectPath>());
    EXPECT_EQ(m.value("mpris:trackid").value<QDBusObjectPath>().path(), QStringLiteral("/org/ondelys/Ondelys/Track/7"));
    EXPECT_EQ(m.value("mpris:length").metaType(), QMetaType::fromType<qlonglong>());
    EXPECT_EQ(m.value("mpris:length").toLongLong(), 225123457);
    EXPECT_EQ(m.value("xesam:artist").metaType(), QMetaType::fromType<QStringList>());
    EXPECT_EQ(m.value("xesam:artist").toStringList(), QStringList{QStringLiteral("Aline")});
    EXPECT_EQ(m.value("xesam:title").toString(), QStringLiteral("Été"));
    EXPECT_EQ(m.value("xesam:album").toString(), QStringLiteral("Album"));
    EXPECT_EQ(m.value("xesam:url").toString(), track.url);
    // None of these five facts was set on the track yet, so their keys must be missing rather than
    // present with an empty text or a zero.
    for (const char *absent : {"xesam:albumArtist", "xesam:genre", "xesam:trackNumber", "xesam:discNumber",
                               "xesam:contentCreated"})
        EXPECT_FALSE(m.contains(absent)) << absent << " is unknown, so left out";

    // The same track is filled in further, so the second map differs from the first only by these
    // five facts.
    track.albumArtist = QStringLiteral("Divers Artistes");
    track.genre = QStringLiteral("Musique du monde");
    track.trackNumber = 3;
    track.discNumber = 2;
    track.year = 2009;
    const QVariantMap whole = MetadataOf(track);
    EXPECT_EQ(whole.value("xesam:albumArtist").metaType(), QMetaType::fromType<QStringList>());
    EXPECT_EQ(whole.value("xesam:albumArtist").toStringList(), QStringList{QStringLiteral("Divers Artistes")});
    EXPECT_EQ(whole.value("xesam:genre").toStringList(), QStringList{QStringLiteral("Musique du monde")});
    EXPECT_EQ(whole.value("xesam:trackNumber").metaType(), QMetaType::fromType<int>());
    EXPECT_EQ(whole.value("xesam:trackNumber").toInt(), 3);
    EXPECT_EQ(whole.value("xesam:discNumber").toInt(), 2);
    // Only a year is known, so the date is written as the first instant of that year in UTC: 2009
    // gives 2009-01-01T00:00:00Z.
    EXPECT_EQ(whole.value("xesam:contentCreated").toString(), QStringLiteral("2009-01-01T00:00:00Z"));
}

TEST(MprisMetadata, AStationHasNoLengthAndNoTrackOnlyItsId) {
    TrackFacts station;
    station.trackId = StationTrackId(3);
    station.title = QStringLiteral("Artiste - Titre");
    const QVariantMap s = MetadataOf(station);
    EXPECT_FALSE(s.contains("mpris:length"));
    EXPECT_FALSE(s.contains("xesam:artist")) << "an unknown artist is left out, not an empty list";
    EXPECT_EQ(s.value("mpris:trackid").value<QDBusObjectPath>().path(), QStringLiteral("/org/ondelys/Ondelys/Station/3"));

    const QVariantMap none = MetadataOf(TrackFacts{});
    // Comparing the whole key list, not single keys, proves that nothing but the track id is
    // there.
    EXPECT_EQ(none.keys(), QStringList{QStringLiteral("mpris:trackid")});
    EXPECT_EQ(none.value("mpris:trackid").value<QDBusObjectPath>().path(), kNoTrackId);
}
