// The radio player's state that outlives its window, and what its views show of it.
#pragma once

#include "base/counted.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// UI thread only.
struct RadioState {
    uint32_t channel = 0;
    float volume = 1.0f;
    // Version of the station directory last accepted.
    QString directoryVersion;
    // The last directory station whose stream was created: the add-to-favourites button
    // adds it.
    QString stationName;
    QString stationAddress;
    // Of a station found in the public search: kept with the pair for its favourite.
    QString stationCodec;
    QString stationId;
    // The last title shown or remembered, so the same title is not shown twice.
    QString lastTitle;

    // The status line and the title field as the player last set them. Each setting is
    // counted, so a view shows every change once, and a view opened later only the
    // changes made after it opened.
    base::Counted<QString> status{QStringLiteral("Prêt")};
    base::Counted<QString> title;
    // What the player has to say, in order; the view says it and empties the list.
    QStringList news;
    // Why a start the user asked for failed, for a box; the view takes it.
    QString failure;
};

RadioState &radio();
