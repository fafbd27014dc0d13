// The folder walk's own statements: the stored stamps of a folder's files in one query,
// and rows written in batches that share a transaction.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <vector>

#include "library/track_upsert.h"

// UTF-8 path -> stored `modified`.
using StoredStamps = QHash<QByteArray, int64_t>;

// Adds the stamps of the tracks stored directly in `folder` (not in its sub-folders).
void SelectFolderStamps(const QString &folder, StoredStamps &stamps);

// Upserts in the order given. A commit per row costs more than the row itself, so rows
// share a transaction until commit(); a kill loses at most the rows since the last
// commit, never a committed one. A row that fails is counted (NoteStoreFailure) and
// the rest go one statement each, as StoreTrack writes them; rows of a transaction
// the database gave up are written again one by one.
class TrackBatch {
public:
    TrackBatch() = default;
    ~TrackBatch();
    TrackBatch(const TrackBatch &) = delete;
    TrackBatch &operator=(const TrackBatch &) = delete;

    void store(TrackRow row);
    // Makes the rows stored so far durable and visible to the other connection.
    void commit();

private:
    void storeAlone(const TrackRow &row);

    std::vector<TrackRow> pending_;  // the open transaction's rows
    bool open_ = false;
    bool oneByOne_ = false;  // after a failure
};
