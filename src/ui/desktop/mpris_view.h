// The player as the desktop's media controls see it: the main deck, or the radio while a
// station plays (the cue player never shows). Read from the parts' state, like the window.
#pragma once

#include <QString>
#include <QVariantMap>
#include <cstdint>

// What the properties depend on, cheap to read and compare at every turn.
struct PlayerFacts {
    bool station = false;     // the radio plays: it takes the deck's place
    uint32_t track = 0;       // the deck's start count, or the station's channel
    QString path;             // the deck's file, or the station's address
    int64_t lengthUs = -1;    // -1: no track, or a live stream
    QString stationName, stationTitle;
    const char *status = "Stopped";
    double volume = 1.0;
    bool canGoNext = false, canGoPrevious = false, canPause = false, canSeek = false;
    bool operator==(const PlayerFacts &) const = default;
};

PlayerFacts ReadPlayerFacts();
// The player interface's properties that change (all but Position), by name.
QVariantMap ChangingPlayerProperties(const PlayerFacts &facts);
// The same with the constant ones and Position.
QVariantMap AllPlayerProperties(const PlayerFacts &facts);
QVariantMap RootProperties();
// Where the main player's track is, in µs; 0 when the radio shows or there is no track.
int64_t PositionUs(const PlayerFacts &facts);
QString CurrentTrackId(const PlayerFacts &facts);

inline const QString kDesktopEntry = QStringLiteral("org.ondelys.Ondelys");
