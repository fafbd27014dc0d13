// One track row as the upsert binds it, from an import's read-ahead or from a TrackEntry.
#pragma once

#include <QByteArray>
#include <cstdint>

#include "library/tag_library.h"

struct TrackEntry;

// A track row ready to bind: the texts in UTF-8, as the upsert stores them, and the stamp.
struct TrackRow {
    QByteArray path, artist, title, album;
    int seconds = -1;  // stored as NULL when -1
    ExtraTags extra = {};
    int64_t stamp = 0;
};
TrackRow RowOf(const TrackEntry &entry, int64_t stamp);
// The upsert of one row on the upsert connection; false with the error kept.
bool UpsertRow(const TrackRow &row);
