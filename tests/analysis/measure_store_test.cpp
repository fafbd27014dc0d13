// The measures' table in a library made before it: the library opens, keeps its rows,
// playlists and memberships, and stores measures beside its tracks, also once replaced.
#include "analysis/measure_store.h"
#include "base/os_services.h"
#include "library/database.h"
#include "library/library_files.h"
#include "library/library_paths.h"
#include "library/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Every row of `sql` on a connection of the test's own, columns joined by "|".
QStringList Rows(const QString &file, const char *sql) {
    sqlite3 *db = nullptr;
    QStringList rows;
    // Read-only, so looking at a file can neither create nor change it. A file that does not open
    // gives an empty list.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // The callback runs once per row. It captures nothing, as SQLite takes a plain function
        // pointer, so the list travels through the void pointer.
        sqlite3_exec(
            db, sql,
            [](void *out, int n, char **values, char **) {
                QStringList cells;
                for (int i = 0; i < n; ++i)
                    cells << QString::fromUtf8(values[i] ? values[i] : "NULL");
                static_cast<QStringList *>(out)->append(cells.join(QLatin1Char('|')));
                // Any other value would stop the query at this row.
                return 0;
            },
            &rows, nullptr);
    }
    // Also needed after a failed open, which can still leave a handle; closing a null one does
    // nothing.
    sqlite3_close(db);
    return rows;
}

// A library file as the player wrote it before the measures.
void WriteOldLibrary(const QString &file, const QStringList &tracks) {
    // SQLite creates a missing file but not its folder.
    QDir().mkpath(QFileInfo(file).path());
    // On a file left from before, the CREATE TABLE statements would fail.
    QFile::remove(file);
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    // The old shape: no measures' table, and the duration kept as text.
    QByteArray sql =
        "CREATE TABLE tracks (path TEXT PRIMARY KEY,artist TEXT,title TEXT,album TEXT,duration TEXT,modified INTEGER);"
        "CREATE TABLE playlists (id INTEGER PRIMARY KEY AUTOINCREMENT,name TEXT UNIQUE);"
        "CREATE TABLE playlist_tracks (playlist_id INTEGER,track_path TEXT);"
        "INSERT INTO playlists (name) VALUES ('Matin'),('Soir');";
    // Every track joins playlist 1 and carries its file's real stamp.
    for (const QString &t : tracks)
        sql += "INSERT INTO tracks VALUES ('" + t.toUtf8() + "','Aline','" + QFileInfo(t).fileName().toUtf8() +
               "','Album','03:00'," + QByteArray::number(qint64(base::FileStamp(t))) + ");" +
               "INSERT INTO playlist_tracks VALUES (1,'" + t.toUtf8() + "');";
    // The first track is in both playlists, so three tracks give four memberships: a, b and c in
    // 1, and a in 2. `tracks` must not be empty.
    sql += "INSERT INTO playlist_tracks VALUES (2,'" + tracks.first().toUtf8() + "');";
    ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

TEST(MeasureStore, ALibraryFromBeforeTheMeasuresOpensKeepsEverythingAndStoresThem) {
    // The file is about to be removed and written anew, so no connection may still hold it.
    CloseLibraryDatabase();
    const QString file = LibraryDatabasePath();
    const QString dir = QFileInfo(file).path();
    QDir().mkpath(dir);
    QStringList tracks;
    // The files only have to exist and have a stamp: the measures below are made up, and nothing
    // decodes the one byte.
    for (const char *name : {"a.wav", "b.wav", "c.wav"}) {
        tracks << dir + QLatin1Char('/') + QLatin1String(name);
        QFile f(tracks.last());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    WriteOldLibrary(file, tracks);
    // The duration is left out because opening converts it; it is checked by itself further down.
    const char *kTracks = "SELECT path,artist,title,album,modified FROM tracks ORDER BY path";
    const QStringList before = Rows(file, kTracks);
    const QStringList lists = Rows(file, "SELECT * FROM playlists ORDER BY id");
    const QStringList members = Rows(file, "SELECT * FROM playlist_tracks ORDER BY playlist_id,track_path");

    const LibraryOpening opening = OpenLibraryDatabase();
    ASSERT_EQ(opening.outcome, LibraryOpening::Opened) << opening.reason.toStdString();
    EXPECT_EQ(analysis::CountMeasures().tracks, 3);
    EXPECT_EQ(analysis::CountMeasures().measured, 0);
    EXPECT_EQ(analysis::TracksToMeasure(10), tracks);

    // -12.5 and -7.25 are exact in binary, so they come back unchanged and print as "-12.5" in the
    // joined rows.
    TrackMarks m;
    m.loudness = -12.5;
    m.range = 3;
    m.truePeak = -7.25;
    m.soundStart = 3;
    m.soundEnd = 13;
    m.coldStart = true;
    const int64_t stamp = base::FileStamp(tracks[0]);
    ASSERT_TRUE(analysis::StoreMeasure(tracks[0], stamp, m));
    // Measured and found to be no audio: stored, not measured again.
    ASSERT_TRUE(analysis::StoreMeasure(tracks[1], base::FileStamp(tracks[1]), std::nullopt));
    // A measure of another stamp is redone.
    ASSERT_TRUE(analysis::StoreMeasure(tracks[2], base::FileStamp(tracks[2]) - 60, m));
    // Only c is still due, its stored stamp being 60 less than its file's. The count of 2 is
    // therefore a and b, b included although it has no marks.
    EXPECT_EQ(analysis::TracksToMeasure(10), QStringList{tracks[2]});
    EXPECT_EQ(analysis::CountMeasures().measured, 2);
    const std::optional<analysis::StoredMeasure> stored = analysis::LoadMeasure(tracks[0]);
    ASSERT_TRUE(stored && stored->marks);
    EXPECT_EQ(stored->stamp, stamp);
    EXPECT_DOUBLE_EQ(stored->marks->loudness, -12.5);
    EXPECT_DOUBLE_EQ(stored->marks->truePeak, -7.25);
    EXPECT_DOUBLE_EQ(stored->marks->soundEnd, 13);
    EXPECT_TRUE(stored->marks->coldStart);
    EXPECT_FALSE(stored->marks->fadesOut);
    // Two kinds of nothing: b has a row without marks, while none.wav has no row.
    const std::optional<analysis::StoredMeasure> silent = analysis::LoadMeasure(tracks[1]);
    ASSERT_TRUE(silent.has_value());
    EXPECT_FALSE(silent->marks.has_value());
    EXPECT_FALSE(analysis::LoadMeasure(dir + QStringLiteral("/none.wav")).has_value());

    QString error;
    ASSERT_TRUE(CheckpointLibrary(&error)) << error.toStdString();
    EXPECT_EQ(Rows(file, kTracks), before);
    // One distinct value shows that all three rows went from '03:00' to 3 * 60 = 180.
    EXPECT_EQ(Rows(file, "SELECT DISTINCT duration FROM tracks"), QStringList{"180"});
    EXPECT_EQ(Rows(file, "PRAGMA user_version"), QStringList{QString::number(LibraryVersion())});
    EXPECT_EQ(Rows(file, "SELECT * FROM playlists ORDER BY id"), lists);
    EXPECT_EQ(Rows(file, "SELECT * FROM playlist_tracks ORDER BY playlist_id,track_path"), members);

    // A backup holds the measures; a library replaced by one made before them (Ctrl+O) is
    // migrated as it comes in, and stores its own.
    const QString backup = dir + QStringLiteral("/copie.db");
    ASSERT_EQ(BackupLibraryTo(backup), std::nullopt);
    // The filter drops b, whose loudness is NULL. c is there despite its old stamp, as a stale
    // measure stays stored until it is redone.
    EXPECT_EQ(Rows(backup, "SELECT path,loudness FROM track_measures WHERE loudness IS NOT NULL ORDER BY path"),
              (QStringList{tracks[0] + QStringLiteral("|-12.5"), tracks[2] + QStringLiteral("|-12.5")}));
    const QString older = dir + QStringLiteral("/ancienne.db");
    WriteOldLibrary(older, tracks);
    ASSERT_EQ(ReplaceLibraryWith(older), std::nullopt);
    // The earlier measures went with the library that was replaced.
    EXPECT_EQ(analysis::CountMeasures().measured, 0);
    // The track files were not touched, so the stamp taken at the start still fits.
    ASSERT_TRUE(analysis::StoreMeasure(tracks[0], stamp, m));
    EXPECT_EQ(analysis::CountMeasures().measured, 1);
    CloseLibraryDatabase();
}

}  // namespace
