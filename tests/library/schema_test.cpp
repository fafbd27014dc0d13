// The library's versioned layout: a file of today's first layout (which set no version)
// is migrated in place with every row, playlist and membership; a newer program's file is
// refused and left as it is, at start-up and when chosen to replace the library.
#include "library_test_fixture.h"

#include "library/database.h"
#include "library/library_files.h"
#include "library/schema.h"
#include "library/statements.h"
#include "ui/library/library_view.h"

#include <QCryptographicHash>
#include <QFile>
#include <sqlite3.h>

namespace {

// The first layout, as the releases before the version number wrote it.
const char *const kFirstLayout =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE tracks (path TEXT PRIMARY KEY,artist TEXT,title TEXT,album TEXT,duration TEXT,modified INTEGER);"
    "CREATE TABLE playlists (id INTEGER PRIMARY KEY AUTOINCREMENT,name TEXT UNIQUE);"
    "CREATE TABLE playlist_tracks (playlist_id INTEGER,track_path TEXT);"
    "INSERT INTO tracks VALUES ('/m/a.mp3','Émile','Été','Album 東京','03:07',11),"
    " ('/m/b.ogg','Bob','Long','','100:05',12), ('/m/c.wav','Cé','Sans durée','','',13);"
    "INSERT INTO playlists(name) VALUES ('Soirée'),('Vide');"
    "INSERT INTO playlist_tracks VALUES (1,'/m/a.mp3'),(1,'/m/c.wav');";

QString Exec(const QString &file, const char *sql) {
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    char *error = nullptr;
    sqlite3_exec(db, sql, nullptr, nullptr, &error);
    const QString message = error ? QString::fromUtf8(error) : QString();
    sqlite3_free(error);
    sqlite3_close(db);
    return message;
}

QByteArray Digest(const QString &file) {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(in.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

class SchemaTest : public LibraryTest {
protected:
    // The library file replaced by one made with `sql`, the database closed meanwhile.
    static void LayLibrary(const char *sql) {
        CloseLibraryDatabase();
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(LibraryDatabasePath() + QLatin1String(suffix));
        ASSERT_EQ(Exec(LibraryDatabasePath(), sql), QString());
    }
    static void ExpectFirstLayoutRowsKept() {
        EXPECT_EQ(Query(QStringLiteral("SELECT path,artist,title,album,quote(duration),modified,missing FROM tracks "
                                       "ORDER BY path")),
                  (QStringList{"/m/a.mp3|Émile|Été|Album 東京|187|11|0", "/m/b.ogg|Bob|Long||6005|12|0",
                               "/m/c.wav|Cé|Sans durée||NULL|13|0"}));
        EXPECT_EQ(Query(QStringLiteral("SELECT id,name FROM playlists ORDER BY id")), (QStringList{"1|Soirée", "2|Vide"}));
        EXPECT_EQ(Query(QStringLiteral("SELECT playlist_id,track_path FROM playlist_tracks ORDER BY rowid")),
                  (QStringList{"1|/m/a.mp3", "1|/m/c.wav"}));
        EXPECT_EQ(Query(QStringLiteral("PRAGMA user_version")), QStringList{QString::number(LibraryVersion())});
    }
};

TEST_F(SchemaTest, ANewFileGetsTheWholeLayoutAtThisVersion) {
    EXPECT_EQ(Query(QStringLiteral("PRAGMA user_version")), QStringList{QString::number(LibraryVersion())});
    EXPECT_EQ(Query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' "
                                   "ORDER BY name")),
              (QStringList{"folders", "playlist_tracks", "playlists", "removed", "track_measures", "tracks"}));
}

TEST_F(SchemaTest, TheFirstLayoutIsMigratedInPlaceWithEveryRow) {
    LayLibrary(kFirstLayout);
    const LibraryOpening opening = OpenLibraryDatabase();
    ASSERT_EQ(opening.outcome, LibraryOpening::Opened) << opening.reason.toStdString();
    ExpectFirstLayoutRowsKept();
    // The list shows the lengths as it always did, and sorts them as numbers.
    const ListedRows listed = ListRows(LibraryRowsQuery(QStringLiteral("duration")));
    QStringList cells;
    for (int row = 0; row < listed.paths.size(); ++row)
        for (int column = 0; column < 4; ++column)
            cells << listed.cells.text(row, column);
    EXPECT_EQ(cells,
              (QStringList{"Cé", "Sans durée", "", "", "Émile", "Été", "Album 東京", "03:07", "Bob", "Long", "",
                           "100:05"}));
    // A second start finds it current and changes nothing.
    EXPECT_EQ(OpenLibraryDatabase().outcome, LibraryOpening::Opened);
    ExpectFirstLayoutRowsKept();
}

// A step the database refuses leaves the file at the version it had, every row there.
TEST_F(SchemaTest, AFailedStepLeavesTheOlderFileWhole) {
    LayLibrary("CREATE TABLE tracks (path TEXT PRIMARY KEY,artist TEXT);"
               "CREATE TABLE playlists (id INTEGER PRIMARY KEY AUTOINCREMENT,name TEXT UNIQUE);"
               "CREATE TABLE playlist_tracks (playlist_id INTEGER,track_path TEXT);"
               "INSERT INTO tracks VALUES ('/m/a.mp3','A');");
    const LibraryOpening opening = OpenLibraryDatabase();
    ASSERT_NE(opening.outcome, LibraryOpening::Opened);
    EXPECT_TRUE(opening.reason.contains(QStringLiteral("title"))) << opening.reason.toStdString();
    CloseLibraryDatabase();
    EXPECT_EQ(Query(QStringLiteral("SELECT * FROM tracks")), QStringList{"/m/a.mp3|A"});
    EXPECT_EQ(Query(QStringLiteral("PRAGMA user_version")), QStringList{"1"});
}

TEST_F(SchemaTest, ANewerProgramsLibraryIsRefusedAndLeftUntouched) {
    LayLibrary("CREATE TABLE tracks (path TEXT PRIMARY KEY, something_new BLOB);"
               "INSERT INTO tracks VALUES ('/m/a.mp3', x'00');"
               "PRAGMA user_version=999;");
    const QByteArray before = Digest(LibraryDatabasePath());
    const LibraryOpening opening = OpenLibraryDatabase();
    EXPECT_EQ(opening.outcome, LibraryOpening::Unusable);
    EXPECT_EQ(opening.reason, NewerLibraryText());
    // Nothing is written through either connection.
    TrackEntry entry;
    entry.path = QStringLiteral("/m/b.mp3");
    EXPECT_FALSE(UpsertTrack(entry, 1));
    CloseLibraryDatabase();
    EXPECT_EQ(Digest(LibraryDatabasePath()), before);
    EXPECT_FALSE(QFile::exists(LibraryDatabasePath() + QStringLiteral("-wal")));
}

// Ctrl+O: a chosen library of the first layout comes in migrated (the chosen file itself
// unchanged); a newer one is refused with the words for it and the library stays.
TEST_F(SchemaTest, AReplacementOfEitherVersionIsTakenAndANewerOneRefused) {
    QTemporaryDir folder;
    const QString old = folder.filePath(QStringLiteral("ancienne.db"));
    ASSERT_EQ(Exec(old, kFirstLayout), QString());
    Exec(old, "PRAGMA journal_mode=DELETE");
    const QByteArray oldBytes = Digest(old);
    ASSERT_EQ(ReplaceLibraryWith(old), std::nullopt);
    ExpectFirstLayoutRowsKept();
    EXPECT_EQ(Digest(old), oldBytes);

    // The backup of the migrated library is itself a library of this version.
    const QString backup = folder.filePath(QStringLiteral("copie.db"));
    ASSERT_EQ(BackupLibraryTo(backup), std::nullopt);
    ASSERT_EQ(ReplaceLibraryWith(backup), std::nullopt);
    ExpectFirstLayoutRowsKept();

    const QString newer = folder.filePath(QStringLiteral("future.db"));
    ASSERT_EQ(Exec(newer, "CREATE TABLE tracks (path TEXT); PRAGMA user_version=999;"), QString());
    const QByteArray newerBytes = Digest(newer);
    EXPECT_EQ(ReplaceLibraryWith(newer), NewerLibraryText());
    EXPECT_EQ(Digest(newer), newerBytes);
    EXPECT_FALSE(QFile::exists(LibraryDatabasePath() + QStringLiteral(".new")));
    ExpectFirstLayoutRowsKept();
}

}  // namespace
