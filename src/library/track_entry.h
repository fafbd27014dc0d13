// One track held in an in-memory list (import, automix list).
#pragma once

#include <QString>

struct TrackEntry {
    QString path;
    QString title;
    QString duration;
    float gain = 1.0f;
    QString artist;
    QString album;
};
