// What the desktop's media controls are told of a track, in the types the MPRIS
// interface names: pure functions of plain facts.
#pragma once

#include <QString>
#include <QVariantMap>
#include <cstdint>

// The track id of "no track".
inline const QString kNoTrackId = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

struct TrackFacts {
    QString trackId = kNoTrackId;  // an object path
    int64_t lengthUs = -1;         // -1: no length (a live stream)
    QString title, artist, album, url;
    QString albumArtist, genre;              // empty: unknown
    int trackNumber = 0, discNumber = 0, year = 0;  // 0: unknown
};

// The n-th track started on the main player, and the stream of the n-th station opened:
// object paths of ours, outside /org/mpris.
QString DeckTrackId(uint32_t n);
QString StationTrackId(uint32_t n);
// Seconds in whole microseconds; what is not a number, or below 0, is 0.
int64_t Microseconds(double seconds);
// "mpris:trackid" (an object path), "mpris:length" (int64 µs), "xesam:title",
// "xesam:artist" (a list), "xesam:album", "xesam:url", "xesam:albumArtist" and "xesam:genre"
// (lists), "xesam:trackNumber" and "xesam:discNumber" (int), "xesam:contentCreated" (the
// year as an ISO 8601 date and time); unknown values are left out.
QVariantMap MetadataOf(const TrackFacts &facts);
