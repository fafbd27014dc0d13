/*
 * Writes one track row with a single INSERT OR REPLACE statement. RowOf turns an in-memory entry
 * into the UTF-8 row, and UpsertRow binds that row by position, steps once, then resets and clears
 * the statement for the next row. A value that is absent is simply left unbound, which SQLite
 * stores as NULL.
 */
#include "library/track_upsert.h"

#include "library/database.h"
#include "library/track_entry.h"

#include <cmath>
#include <sqlite3.h>

namespace {

// UpsertRow binds these columns by number, so a column added or moved here needs the same change
// there.
const char *const kUpsert =
    "INSERT OR REPLACE INTO tracks (path,artist,title,album,duration,modified,album_artist,track_number,"
    "disc_number,year,genre,track_gain,track_peak,album_gain,album_peak) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

void BindBytes(sqlite3_stmt *statement, int index, const QByteArray &bytes) {
    // SQLITE_STATIC makes SQLite keep the pointer without copying, so the row must stay alive and
    // unchanged until its bindings are cleared.
    sqlite3_bind_text(statement, index, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
}

// Absent values are NULL: 0 for a number, NaN for a gain, an empty text for the extra tags.
void BindNumber(sqlite3_stmt *statement, int index, int value) {
    if (value > 0)
        sqlite3_bind_int(statement, index, value);
}
void BindGain(sqlite3_stmt *statement, int index, double value) {
    if (!std::isnan(value))
        sqlite3_bind_double(statement, index, value);
}
void BindOptionalBytes(sqlite3_stmt *statement, int index, const QByteArray &bytes) {
    if (!bytes.isEmpty())
        BindBytes(statement, index, bytes);
}

}  // namespace

TrackRow RowOf(const TrackEntry &entry, int64_t stamp) {
    return {entry.path.toUtf8(), entry.artist.toUtf8(), entry.title.toUtf8(), entry.album.toUtf8(),
            entry.seconds, entry.extra, stamp};
}

bool UpsertRow(const TrackRow &row) {
    sqlite3_stmt *statement = PreparedStatement(UpsertConnection, kUpsert);
    if (!statement)
        return false;
    BindBytes(statement, 1, row.path);
    BindBytes(statement, 2, row.artist);
    BindBytes(statement, 3, row.title);
    BindBytes(statement, 4, row.album);
    // A length of 0 is stored as 0, unlike the numbers below, where 0 means absent.
    if (row.seconds >= 0)
        sqlite3_bind_int(statement, 5, row.seconds);
    sqlite3_bind_int64(statement, 6, row.stamp);
    const ExtraTags &extra = row.extra;
    BindOptionalBytes(statement, 7, extra.albumArtist);
    BindNumber(statement, 8, extra.trackNumber);
    BindNumber(statement, 9, extra.discNumber);
    BindNumber(statement, 10, extra.year);
    BindOptionalBytes(statement, 11, extra.genre);
    BindGain(statement, 12, extra.trackGain);
    BindGain(statement, 13, extra.trackPeak);
    BindGain(statement, 14, extra.albumGain);
    BindGain(statement, 15, extra.albumPeak);
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    if (!done)
        NoteDatabaseError(UpsertConnection);
    sqlite3_reset(statement);
    // A reset keeps the bindings: without this, a track with no genre would be stored with the
    // genre of the row before it.
    sqlite3_clear_bindings(statement);
    return done;
}

