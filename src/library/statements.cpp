/*
 * Reads and changes the library's tables through short-lived Run objects: each borrows a cached
 * statement on QueryConnection, binds its values, steps it and resets it when it goes out of
 * scope. Cells are copied into Qt strings and plain numbers while the row is still current, so
 * results outlive the Run. The list's own rows are not fetched here: the functions giving a
 * RowQuery only pair a fixed SQL text with the values to bind, for the caller to run. Deletions
 * that touch several tables run one statement after another and open no transaction here, so an
 * earlier one stands if a later one fails.
 */
#include "library/statements.h"

#include "library/database.h"
#include "library/track_upsert.h"

#include <cmath>
#include <sqlite3.h>

namespace {

// One run of a cached statement: binds values, steps, and always leaves the
// statement reset so that no read transaction outlives the call.
class Run {
public:
    // A null statement is accepted: binding does nothing, nextRow() and execute() give false and
    // failed() gives true. The column readers have no such check and are for use only after
    // nextRow() gave true.
    Run(LibraryConnection connection, const char *sql)
        : connection_(connection), statement_(PreparedStatement(connection, sql)) {}
    ~Run() {
        if (statement_) {
            sqlite3_reset(statement_);
            // A reset keeps the bound values, so they are cleared apart: the next Run of this
            // statement starts with NULL in each parameter.
            sqlite3_clear_bindings(statement_);
        }
    }
    // A copy would reset the shared statement in the middle of the other's walk.
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;

    // Parameters count from 1, while the columns read back count from 0.
    Run &text(int index, const QString &value) {
        if (statement_) {
            const QByteArray utf8 = value.toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy, needed because utf8 is gone at the
            // end of this block, before the statement is stepped.
            sqlite3_bind_text(statement_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        return *this;
    }
    Run &integer(int index, int64_t value) {
        if (statement_)
            sqlite3_bind_int64(statement_, index, value);
        return *this;
    }

    // True while a row is there; failures end the walk and keep the error text.
    bool nextRow() {
        // Stepping a finished statement again would make SQLite start it over, and an INSERT would
        // be done twice.
        if (!statement_ || finished_)
            return false;
        const int rc = sqlite3_step(statement_);
        if (rc == SQLITE_ROW)
            return true;
        finished_ = true;
        if (rc != SQLITE_DONE) {
            failed_ = true;
            NoteDatabaseError(connection_);
        }
        return false;
    }
    // Runs a statement that gives no rows.
    bool execute() {
        if (!statement_)
            return false;
        while (nextRow()) {
        }
        return !failed_;
    }
    // Tells an empty result from a broken one, as nextRow() gives false for both.
    bool failed() const { return !statement_ || failed_; }

    QString columnText(int column) const {
        // The text is asked for before its size: the first call may convert the cell to UTF-8, and
        // the size must be that of the converted bytes. A NULL cell gives an empty string.
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(statement_, column));
        return QString::fromUtf8(bytes, sqlite3_column_bytes(statement_, column));
    }
    // SQLite reads NULL as 0 here; where 0 and NULL must differ, ask columnNull() first.
    int64_t columnInteger(int column) const { return sqlite3_column_int64(statement_, column); }
    bool columnNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
    double columnGain(int column) const { return columnNull(column) ? NAN : sqlite3_column_double(statement_, column); }

private:
    LibraryConnection connection_;
    // Borrowed from the cache: reset here, never finalized.
    sqlite3_stmt *statement_;
    bool finished_ = false;
    bool failed_ = false;
};

// On a failure midway the rows already read are still returned, with ok set to false.
std::vector<ExportedTrack> TakeExported(Run &run, bool *ok) {
    std::vector<ExportedTrack> tracks;
    while (run.nextRow())
        tracks.push_back({run.columnText(0), run.columnText(1), run.columnText(2)});
    *ok = !run.failed();
    return tracks;
}

}  // namespace

// Cells are read by position, so the SELECT list and the indexes below must change together. The
// path is the table's primary key, so one step is enough. No value means either no such track or a
// failed query.
std::optional<StoredTrack> SelectTrack(const QString &path) {
    Run run(QueryConnection,
            "SELECT artist,title,album,duration,modified,album_artist,track_number,disc_number,year,genre,"
            "track_gain,track_peak,album_gain,album_peak,missing FROM tracks WHERE path=?");
    run.text(1, path);
    if (!run.nextRow())
        return std::nullopt;
    // An unknown duration becomes -1, since 0 would pass for a real length; a NULL track number,
    // disc number or year becomes 0.
    StoredTrack track{run.columnText(0), run.columnText(1), run.columnText(2),
                      run.columnNull(3) ? -1 : int(run.columnInteger(3)), run.columnInteger(4)};
    ExtraTags &extra = track.extra;
    extra.albumArtist = run.columnText(5).toUtf8();
    extra.trackNumber = int(run.columnInteger(6));
    extra.discNumber = int(run.columnInteger(7));
    extra.year = int(run.columnInteger(8));
    extra.genre = run.columnText(9).toUtf8();
    extra.trackGain = run.columnGain(10);
    extra.trackPeak = run.columnGain(11);
    extra.albumGain = run.columnGain(12);
    extra.albumPeak = run.columnGain(13);
    track.missing = run.columnInteger(14) != 0;
    return track;
}

bool TrackExists(const QString &path) {
    Run run(QueryConnection, "SELECT path FROM tracks WHERE path=?");
    run.text(1, path);
    return run.nextRow();
}

bool UpsertTrack(const TrackEntry &entry, int64_t stamp) {
    return UpsertRow(RowOf(entry, stamp));
}

// The list's cells: a file that a followed folder no longer holds says so in its title,
// which the screen reader reads when the row is reached.
#define kRowColumns "SELECT artist,CASE WHEN missing THEN title||' (introuvable)' ELSE title END,album,duration,path"
// Must keep the five columns of kRowColumns in the same order, as both kinds of listing give the
// same RowQuery columns.
#define kPlaylistRowColumns                                                                                   \
    "SELECT tracks.artist, CASE WHEN tracks.missing THEN tracks.title||' (introuvable)' ELSE tracks.title END, " \
    "tracks.album, tracks.duration, tracks.path"

namespace {

// The column name cannot be bound; only these fixed texts ever reach the statement. Names sort
// as French speakers sort them; durations (whole seconds) as numbers.
const char *LibraryRowsSql(const QString &column, bool words) {
    static const char *const kSql[4][2] = {
        {kRowColumns " FROM tracks ORDER BY artist COLLATE french",
         kRowColumns " FROM tracks WHERE words_match(?1,artist,title,album) "
         "ORDER BY artist COLLATE french"},
        {kRowColumns " FROM tracks ORDER BY title COLLATE french",
         kRowColumns " FROM tracks WHERE words_match(?1,artist,title,album) "
         "ORDER BY title COLLATE french"},
        {kRowColumns " FROM tracks ORDER BY album COLLATE french",
         kRowColumns " FROM tracks WHERE words_match(?1,artist,title,album) "
         "ORDER BY album COLLATE french"},
        {kRowColumns " FROM tracks ORDER BY duration",
         kRowColumns " FROM tracks WHERE words_match(?1,artist,title,album) "
         "ORDER BY duration"},
    };
    // These numbers are the rows of kSql and must follow its order.
    const int which = column == QLatin1String("artist")     ? 0
                      : column == QLatin1String("title")    ? 1
                      : column == QLatin1String("album")    ? 2
                      : column == QLatin1String("duration") ? 3
                                                            : -1;
    // The bool picks the second index: "album" with words gives kSql[2][1], the album order with
    // the words_match filter. An unknown column gives nullptr, which a RowQuery takes as no rows.
    return which < 0 ? nullptr : kSql[which][words];
}

}  // namespace

RowQuery LibraryRowsQuery(const QString &column) {
    return {LibraryRowsSql(column, false), std::nullopt, {}};
}

// With no playlist id to bind, the words are the first parameter, hence ?1 in these statements.
RowQuery LibraryWordsQuery(const QString &column, const QString &words) {
    return {LibraryRowsSql(column, true), std::nullopt, words.toUtf8()};
}

// Each inner block ends its Run before the next begins. Results are not looked at, so a failed
// step does not stop the following ones.
void DeleteTrackRows(const QString &path) {
    {
        Run run(QueryConnection, "DELETE FROM playlist_tracks WHERE track_path=?");
        run.text(1, path).execute();
    }
    {
        // Removed by the user: a followed folder that holds the file does not bring it back.
        Run run(QueryConnection, "INSERT OR REPLACE INTO removed (path) VALUES (?)");
        // OR REPLACE lets a path that is already noted pass instead of failing on the primary key.
        run.text(1, path).execute();
    }
    Run run(QueryConnection, "DELETE FROM tracks WHERE path=?");
    run.text(1, path).execute();
}

// A failed query also answers false, as if the file had not been removed.
bool RemovedByUser(const QString &path) {
    Run run(QueryConnection, "SELECT 1 FROM removed WHERE path=?");
    run.text(1, path);
    return run.nextRow();
}

void ForgetRemoval(const QString &path) {
    Run run(QueryConnection, "DELETE FROM removed WHERE path=?");
    run.text(1, path).execute();
}

// For "/music" the range runs from "/music/" up to "/music0": it takes "/music/a.mp3" but not
// "/music2/a.mp3", as '2' sorts after '0'. Unlike a LIKE pattern, it needs no escaping of '%' or
// '_' in folder names. The root "/" keeps its single slash.
void ForgetRemovalsUnder(const QString &folder) {
    // Every path under the folder sorts between "folder/" and "folder0" ('0' follows '/').
    QString from = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    QString to = from;
    to.back() = QLatin1Char('0');
    Run run(QueryConnection, "DELETE FROM removed WHERE path>=? AND path<?");
    run.text(1, from).text(2, to).execute();
}

// Names come in SQLite's byte order, not in the french collation of the row lists.
QStringList SelectPlaylistNames() {
    Run run(QueryConnection, "SELECT name FROM playlists ORDER BY name");
    QStringList names;
    while (run.nextRow())
        names.push_back(run.columnText(0));
    return names;
}

// The ids SQLite gives out for this table start at 1, so -1 cannot be mistaken for one.
int SelectPlaylistId(const QString &name) {
    Run run(QueryConnection, "SELECT id FROM playlists WHERE name=?");
    run.text(1, name);
    if (!run.nextRow())
        return -1;
    return int(run.columnInteger(0));
}

// Names are unique in the table, so a name already taken fails here and its text goes to error,
// which must not be null.
bool InsertPlaylist(const QString &name, QString *error) {
    Run run(QueryConnection, "INSERT INTO playlists(name) VALUES(?)");
    if (run.text(1, name).execute())
        return true;
    *error = DatabaseError(QueryConnection);
    return false;
}

// The table has no unique key and no foreign key: adding the same path twice makes two rows, and
// neither the id nor the path is checked to exist.
bool InsertMembership(int playlistId, const QString &path, QString *error) {
    Run run(QueryConnection, "INSERT INTO playlist_tracks (playlist_id, track_path) VALUES (?,?)");
    if (run.integer(1, playlistId).text(2, path).execute())
        return true;
    *error = DatabaseError(QueryConnection);
    return false;
}

// The inner join leaves out memberships whose path has no row in tracks.
RowQuery PlaylistRowsQuery(int playlistId) {
    return {kPlaylistRowColumns " FROM tracks "
            "INNER JOIN playlist_tracks ON tracks.path = playlist_tracks.track_path "
            "WHERE playlist_tracks.playlist_id = ?1 ORDER BY tracks.artist COLLATE french",
            playlistId, {}};
}

// The playlist id holds ?1 here, so the words move to ?2, unlike in LibraryWordsQuery.
RowQuery PlaylistWordsQuery(int playlistId, const QString &words) {
    return {kPlaylistRowColumns " FROM tracks "
            "INNER JOIN playlist_tracks ON tracks.path = playlist_tracks.track_path "
            "WHERE playlist_tracks.playlist_id = ?1 AND words_match(?2, tracks.artist, tracks.title, tracks.album) "
            "ORDER BY tracks.artist COLLATE french",
            playlistId, words.toUtf8()};
}

// Nothing in the schema deletes memberships along with their playlist, so both statements are
// needed.
void DeletePlaylistRows(int playlistId) {
    {
        Run run(QueryConnection, "DELETE FROM playlist_tracks WHERE playlist_id=?");
        run.integer(1, playlistId).execute();
    }
    Run run(QueryConnection, "DELETE FROM playlists WHERE id=?");
    run.integer(1, playlistId).execute();
}

std::vector<ExportedTrack> SelectPlaylistExport(int playlistId, bool *ok) {
    Run run(QueryConnection,
            "SELECT t.artist, t.title, t.path FROM tracks t "
            "INNER JOIN playlist_tracks pt ON pt.track_path = t.path WHERE pt.playlist_id = ?");
    run.integer(1, playlistId);
    return TakeExported(run, ok);
}

// Sorts in byte order, so this one needs no french collation registered on the connection.
std::vector<ExportedTrack> SelectLibraryExport(bool *ok) {
    Run run(QueryConnection, "SELECT artist,title,path FROM tracks ORDER BY artist");
    return TakeExported(run, ok);
}

bool EmptyAllTables(QString *error) {
    bool ok = true;
    // VACUUM cannot run inside a transaction, so each statement commits by itself. Clearing the
    // sqlite_sequence row is what restarts the numbering: AUTOINCREMENT otherwise goes on from the
    // highest id ever given.
    for (const char *sql : {"DELETE FROM playlist_tracks", "DELETE FROM playlists", "DELETE FROM tracks",
                            "DELETE FROM folders", "DELETE FROM removed", "VACUUM",
                            "DELETE FROM sqlite_sequence WHERE name='playlists'"}) {
        Run run(QueryConnection, sql);
        // execute() must stay on the left: with ok tested first, every step after a failure would
        // be skipped. ok then keeps later errors from replacing the first text.
        if (!run.execute() && ok) {
            *error = DatabaseError(QueryConnection);
            ok = false;
        }
    }
    return ok;
}
