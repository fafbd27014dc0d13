#include "library/schema.h"

#include <iterator>
#include <sqlite3.h>

namespace {

// One step: the statements that take a file of version `to` - 1 to version `to`. A new
// step goes at the end; a step once released is never changed.
struct Migration {
    int to;
    const char *sql;
};

const Migration kMigrations[] = {
    // The layout of the first releases, which set no version: their files hold it already.
    {1,
     "CREATE TABLE IF NOT EXISTS tracks (path TEXT PRIMARY KEY,artist TEXT,title TEXT,album TEXT,"
     "duration TEXT,modified INTEGER);"
     "CREATE TABLE IF NOT EXISTS playlists (id INTEGER PRIMARY KEY AUTOINCREMENT,name TEXT UNIQUE);"
     "CREATE TABLE IF NOT EXISTS playlist_tracks (playlist_id INTEGER,track_path TEXT);"},
    // Lengths as numbers, the whole tags, the missing mark and the followed folders.
    {2,
     "CREATE TABLE tracks_v2 ("
     " path TEXT PRIMARY KEY,"          // the file's absolute path, UTF-8
     " artist TEXT,"                    // tag texts, UTF-8; '' when the file has none
     " title TEXT,"                     // the file name when the file has no title
     " album TEXT,"
     " duration INTEGER,"               // length in whole seconds; NULL when unknown
     " modified INTEGER,"               // the file's stamp: seconds since 1970, local clock
     " album_artist TEXT,"              // UTF-8; NULL when the file has none
     " track_number INTEGER,"           // 1-based; NULL when none
     " disc_number INTEGER,"            // 1-based; NULL when none
     " year INTEGER,"                   // four digits; NULL when none
     " genre TEXT,"                     // UTF-8; NULL when none
     " track_gain REAL,"                // ReplayGain track gain in dB against -18 LUFS; NULL when none
     " track_peak REAL,"                // track sample peak, 1.0 = full scale; NULL when none
     " album_gain REAL,"                // ReplayGain album gain in dB; NULL when none
     " album_peak REAL,"                // album sample peak, 1.0 = full scale; NULL when none
     " missing INTEGER NOT NULL DEFAULT 0"  // 1: a followed folder no longer holds the file
     ");"
     "INSERT INTO tracks_v2 (path,artist,title,album,duration,modified)"
     " SELECT path,artist,title,album,"
     "  CASE WHEN instr(duration,':')>0 THEN"
     "   CAST(substr(duration,1,instr(duration,':')-1) AS INTEGER)*60"
     "   +CAST(substr(duration,instr(duration,':')+1) AS INTEGER) END,"
     "  modified FROM tracks;"
     "DROP TABLE tracks;"
     "ALTER TABLE tracks_v2 RENAME TO tracks;"
     // Folders the user imported, which the library follows.
     "CREATE TABLE folders ("
     " path TEXT PRIMARY KEY,"          // absolute path, UTF-8, without a trailing '/'
     " subfolders INTEGER NOT NULL"     // 1: its sub-folders are followed too
     ");"
     // Files the user removed from the library: following a folder does not bring them back.
     "CREATE TABLE removed ("
     " path TEXT PRIMARY KEY"           // absolute path, UTF-8
     ");"},
    // Each file's measure, beside its track row (not joined to it: an automix entry may lie
    // outside the library).
    {3,
     "CREATE TABLE track_measures ("
     " path TEXT PRIMARY KEY,"          // the file's absolute path, UTF-8
     " stamp INTEGER,"                  // the file's stamp when measured: another one is measured again
     " loudness REAL,"                  // integrated loudness, LUFS (EBU R128); NULL: no audio, or silent
     " loudness_range REAL,"            // LU
     " true_peak REAL,"                 // dBTP
     " sound_start REAL,"               // seconds: the first sound, on the track's own loudness
     " sound_end REAL,"                 // seconds: just after the last sound
     " cold_start INTEGER,"             // 1: loud from its first sound
     " fades_out INTEGER"               // 1: its end fades out
     ");"},
};

// The columns every statement of this program names: a file that lacks one is not a library.
const char *const kColumnsCheck[] = {
    "SELECT path,artist,title,album,duration,modified,album_artist,track_number,disc_number,year,genre,"
    "track_gain,track_peak,album_gain,album_peak,missing FROM tracks LIMIT 0",
    "SELECT id,name FROM playlists LIMIT 0",
    "SELECT playlist_id,track_path FROM playlist_tracks LIMIT 0",
    "SELECT path,subfolders FROM folders LIMIT 0",
    "SELECT path FROM removed LIMIT 0",
    "SELECT path,stamp,loudness,loudness_range,true_peak,sound_start,sound_end,cold_start,fades_out "
    "FROM track_measures LIMIT 0",
};

bool Exec(sqlite3 *db, const char *sql, QString *error) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    if (error)
        *error = QString::fromUtf8(sqlite3_errmsg(db));
    return false;
}

// One step and its version number in one transaction.
bool RunStep(sqlite3 *db, const Migration &step, QString *error) {
    if (!Exec(db, "BEGIN IMMEDIATE", error))
        return false;
    const QByteArray version = "PRAGMA user_version=" + QByteArray::number(step.to);
    if (Exec(db, step.sql, error) && Exec(db, version.constData(), error) && Exec(db, "COMMIT", error))
        return true;
    if (!sqlite3_get_autocommit(db))
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

}  // namespace

int LibraryVersion() {
    return kMigrations[std::size(kMigrations) - 1].to;
}

QString NewerLibraryText() {
    return QStringLiteral("Cette bibliothèque vient d'une version plus récente d'Ondelys : elle n'est pas "
                          "ouverte, et reste telle quelle.");
}

int StoredLibraryVersion(sqlite3 *db, QString *error) {
    sqlite3_stmt *statement = nullptr;
    int version = -1;
    // Reading the schema is what tells an SQLite file from anything else.
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        version = sqlite3_column_int(statement, 0);
    else if (error)
        *error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    return version;
}

SchemaResult PrepareLibrarySchema(sqlite3 *db, QString *error) {
    const int version = StoredLibraryVersion(db, error);
    if (version < 0)
        return SchemaResult::Failed;
    if (version > LibraryVersion()) {
        if (error)
            *error = NewerLibraryText();
        return SchemaResult::Newer;
    }
    for (const Migration &step : kMigrations) {
        if (step.to > version && !RunStep(db, step, error))
            return SchemaResult::Failed;
    }
    for (const char *sql : kColumnsCheck) {
        if (!Exec(db, sql, error))
            return SchemaResult::Failed;
    }
    return SchemaResult::Current;
}
