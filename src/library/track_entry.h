// One track held in an in-memory list (import, automix list).
#pragma once

#include "library/tag_library.h"

#include <QString>

struct TrackEntry {
    QString path;
    QString title = {};
    QString artist = {};
    QString album = {};
    int seconds = -1;  // length; -1 when unknown
    ExtraTags extra = {};
};
