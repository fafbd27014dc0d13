/*
 * Keeps track measures in the track_measures table and fills in missing lengths in tracks. Each
 * query prepares its own statement on the shared query connection and finalises it on return; if
 * that fails, the caller gets an empty result or false. The stamp ties a measure to one state of
 * its file: TracksToMeasure and CountMeasures compare it with tracks.modified, while LoadMeasure
 * hands it back unchecked. StoreMeasures runs the two single-row writers for a batch inside one
 * transaction.
 */
#include "analysis/measure_store.h"

#include "library/database.h"

#include <cmath>
#include <sqlite3.h>

namespace analysis {

namespace {

sqlite3 *Db() { return Connection(QueryConnection); }

// A prepared statement finalised when it goes.
struct Statement {
    sqlite3_stmt *s = nullptr;
    Statement(sqlite3 *db, const char *sql) {
        // The table is the library schema's (its third version).
        if (db)
            sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    }
    ~Statement() { sqlite3_finalize(s); }
    void text(int i, const QString &value) {
        const QByteArray utf8 = value.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes: `utf8` is gone before the statement is
        // stepped.
        sqlite3_bind_text(s, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
};

QString TextAt(sqlite3_stmt *s, int column) {
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, column)),
                             sqlite3_column_bytes(s, column));
}

}  // namespace

std::optional<StoredMeasure> LoadMeasure(const QString &path) {
    Statement q(Db(), "SELECT stamp,loudness,loudness_range,true_peak,sound_start,sound_end,cold_start,fades_out "
                      "FROM track_measures WHERE path=?");
    if (!q.s)
        return std::nullopt;
    q.text(1, path);
    if (sqlite3_step(q.s) != SQLITE_ROW)
        return std::nullopt;
    StoredMeasure stored;
    stored.stamp = sqlite3_column_int64(q.s, 0);
    // A NULL loudness means the file was measured without giving marks. The row is still returned,
    // so this differs from a file never measured.
    if (sqlite3_column_type(q.s, 1) != SQLITE_NULL) {
        TrackMarks m;
        m.loudness = sqlite3_column_double(q.s, 1);
        m.range = sqlite3_column_double(q.s, 2);
        m.truePeak = sqlite3_column_double(q.s, 3);
        m.soundStart = sqlite3_column_double(q.s, 4);
        m.soundEnd = sqlite3_column_double(q.s, 5);
        m.coldStart = sqlite3_column_int(q.s, 6) != 0;
        m.fadesOut = sqlite3_column_int(q.s, 7) != 0;
        stored.marks = m;
    }
    return stored;
}

bool StoreMeasure(const QString &path, int64_t stamp, const std::optional<TrackMarks> &marks) {
    Statement q(Db(), "INSERT OR REPLACE INTO track_measures (path,stamp,loudness,loudness_range,true_peak,"
                      "sound_start,sound_end,cold_start,fades_out) VALUES (?,?,?,?,?,?,?,?,?)");
    if (!q.s)
        return false;
    q.text(1, path);
    sqlite3_bind_int64(q.s, 2, stamp);
    // Parameters left unbound are NULL in SQLite, so without marks columns 3 to 9 are NULL, which
    // LoadMeasure reads back as no marks.
    if (marks) {
        sqlite3_bind_double(q.s, 3, marks->loudness);
        sqlite3_bind_double(q.s, 4, marks->range);
        sqlite3_bind_double(q.s, 5, marks->truePeak);
        sqlite3_bind_double(q.s, 6, marks->soundStart);
        sqlite3_bind_double(q.s, 7, marks->soundEnd);
        sqlite3_bind_int(q.s, 8, marks->coldStart);
        sqlite3_bind_int(q.s, 9, marks->fadesOut);
    }
    return sqlite3_step(q.s) == SQLITE_DONE;
}

bool StoreDecodedLength(const QString &path, double seconds) {
    // Rounds to the nearest second: 215.5 gives 216, while 0.4 gives 0 and is refused below, since
    // 0 stands for unknown.
    const int whole = int(std::lround(seconds));
    if (whole < 1)
        return false;
    Statement q(Db(), "UPDATE tracks SET duration=?2 WHERE path=?1 AND (duration IS NULL OR duration<=0)");
    if (!q.s)
        return false;
    q.text(1, path);
    sqlite3_bind_int(q.s, 2, whole);
    // An UPDATE that matches no row also ends in SQLITE_DONE; the change count tells whether a
    // length was really written.
    return sqlite3_step(q.s) == SQLITE_DONE && sqlite3_changes(Db()) > 0;
}

bool StoreMeasures(const std::vector<MeasureRow> &rows, std::vector<std::pair<QString, int>> *lengths) {
    sqlite3 *db = Db();
    if (!db || rows.empty())
        return rows.empty();
    // Inside a transaction already (none of ours spans a turn), each row commits with it.
    const bool own = sqlite3_get_autocommit(db) && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    bool ok = true;
    for (const MeasureRow &row : rows) {
        // The call stands before `&& ok` so that a row is still written after an earlier one
        // failed.
        ok = StoreMeasure(row.path, row.stamp, row.marks) && ok;
        if (row.seconds > 0 && StoreDecodedLength(row.path, row.seconds) && lengths)
            lengths->push_back({row.path, int(std::lround(row.seconds))});
    }
    // A failed COMMIT can leave the transaction open; without the ROLLBACK, later writes on this
    // shared connection would stay uncommitted.
    if (own && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return ok;
}

QStringList TracksToMeasure(int limit) {
    // IS NOT compares NULL as a value: with `<>`, a NULL on one side only would drop the track
    // from the list.
    Statement q(Db(), "SELECT t.path FROM tracks t LEFT JOIN track_measures m ON m.path=t.path "
                      "WHERE m.path IS NULL OR m.stamp IS NOT t.modified ORDER BY t.path LIMIT ?");
    QStringList paths;
    if (!q.s)
        return paths;
    sqlite3_bind_int(q.s, 1, limit);
    while (sqlite3_step(q.s) == SQLITE_ROW)
        paths << TextAt(q.s, 0);
    return paths;
}

MeasureCount CountMeasures() {
    // The stamp test sits in the ON clause so that unmatched tracks keep a row with a NULL m.path.
    // With 10 tracks, 2 of them stale and 1 unmeasured, the counts are 10 and 7.
    Statement q(Db(), "SELECT count(*),count(m.path) FROM tracks t LEFT JOIN track_measures m "
                      "ON m.path=t.path AND m.stamp IS t.modified");
    MeasureCount count;
    if (q.s && sqlite3_step(q.s) == SQLITE_ROW) {
        count.tracks = sqlite3_column_int(q.s, 0);
        count.measured = sqlite3_column_int(q.s, 1);
    }
    return count;
}

}  // namespace analysis
