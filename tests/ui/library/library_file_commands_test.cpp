// Saving, replacing and emptying the library file.
#include "audio_fixtures.h"
#include "library_test_fixture.h"

#include "library/database.h"
#include "library/statements.h"
#include "playlists/playlist_store.h"
#include "scripted_dialogs.h"
#include "toolkit/controls.h"
#include "ui/shell/ids.h"
#include "ui/library/library_file_commands.h"
#include "ui/library/library_view.h"
#include "ui/library/playlist_commands.h"

#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace {

// Runs the commands that back up, replace and empty the library file, with scripted dialog boxes
// in place of the user. Each test fills the library through the normal store functions, lists the
// boxes it expects in a DialogScript, runs the command, then looks at the result from two sides:
// through the program's own connections and list, and through QueryFile, which opens the file on
// disk separately. Files outside the library live in a temporary folder owned by the fixture. The
// script has to exist before the command runs, since the command opens its boxes while it runs.
const QString kLibrary = QStringLiteral("Bibliothèque");

// Paths are built from the prefix and a counter from 0, so AddTracks(1, "after") makes
// /m/after-0.mp3. Each call in a test uses its own prefix, as repeating one would give the same
// paths again.
void AddTracks(int count, const QString &prefix) {
    for (int i = 0; i < count; ++i) {
        TrackEntry entry;
        entry.path = QStringLiteral("/m/%1-%2.mp3").arg(prefix).arg(i);
        entry.artist = prefix;
        entry.title = QStringLiteral("t%1").arg(i);
        // A failed ASSERT in a helper leaves only the helper: the test is marked as failed but
        // goes on after the call.
        ASSERT_TRUE(UpsertTrack(entry, 0));
    }
}

// Every row of `sql` in the database file at `path`, columns joined by "|".
QStringList QueryFile(const QString &path, const char *sql) {
    QStringList rows;
    sqlite3 *db = nullptr;
    // Read-only without the create flag: a file that is missing makes the open fail instead of
    // being created by the check. The result is then an empty list, which no expected row equals.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                // Cells are read as text whatever their type, so a count of 50 comes back as "50".
                // A NULL cell gives an empty text.
                QStringList cells;
                for (int column = 0; column < sqlite3_column_count(statement); ++column)
                    cells << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)));
                rows << cells.join(QLatin1Char('|'));
            }
        } else {
            // The SQLite message is returned as a row, so a missing table shows up in the failed
            // comparison with its reason.
            rows << QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db));
        }
        // Finalizing comes before closing, as sqlite3_close refuses a connection that still has
        // statements. After a failed prepare the pointer is null, which sqlite3_finalize accepts.
        sqlite3_finalize(statement);
    }
    // Closed even when the open failed, because SQLite usually hands back a handle in that case as
    // well, and it has to be released.
    sqlite3_close(db);
    return rows;
}

}  // namespace

class LibraryFilesTest : public LibraryTest {
protected:
    // Removed with its content when the fixture is destroyed, after each test.
    QTemporaryDir elsewhere;
    QString Elsewhere(const QString &name) const { return elsewhere.filePath(name); }
};

TEST_F(LibraryFilesTest, BackupHoldsTheChangesMadeJustBefore) {
    AddTracks(50, QStringLiteral("recent"));
    ASSERT_TRUE(CreatePlaylist(QStringLiteral("Fresh")));
    {
        test::DialogScript script;
        script.saveFile(QStringLiteral("Sauvegarder bibliothèque"), QStringLiteral("bibliotheque.db"),
                        Elsewhere(QStringLiteral("copy.db")));
        script.message(kLibrary, QStringLiteral("Sauvegarde terminée"));
        BackupLibrary();
    }
    // The copy is read from disk by a new connection, so rows that had not reached the copied file
    // would be missing from the count.
    EXPECT_EQ(QueryFile(Elsewhere(QStringLiteral("copy.db")), "SELECT count(*) FROM tracks"),
              QStringList{QStringLiteral("50")});
    EXPECT_EQ(QueryFile(Elsewhere(QStringLiteral("copy.db")), "SELECT name FROM playlists"),
              QStringList{QStringLiteral("Fresh")});
    EXPECT_EQ(QueryFile(Elsewhere(QStringLiteral("copy.db")), "PRAGMA integrity_check"),
              QStringList{QStringLiteral("ok")});
    // The library must still accept writes once the backup is done.
    AddTracks(1, QStringLiteral("after"));
    EXPECT_TRUE(TrackExists(QStringLiteral("/m/after-0.mp3")));
}

TEST_F(LibraryFilesTest, AFailedBackupSaysWhy) {
    test::DialogScript script;
    // The folder does not exist, so SQLite or the file system cannot create the copy there and the
    // command has to report an error.
    script.saveFile(QStringLiteral("Sauvegarder bibliothèque"), QStringLiteral("bibliotheque.db"),
                    Elsewhere(QStringLiteral("no/such/folder/copy.db")));
    script.message(QStringLiteral("Erreur"), QStringLiteral("*"));
    BackupLibrary();
}

TEST_F(LibraryFilesTest, ReplacingWithANonDatabaseIsRefusedAndKeepsEverything) {
    AddTracks(3, QStringLiteral("kept"));
    ASSERT_TRUE(CreatePlaylist(QStringLiteral("Kept")));
    LoadLibraryView(QStringLiteral("artist"));
    const QByteArray notes = "These are not the tracks you are looking for.\n";
    ASSERT_TRUE(fixtures::WriteFile(Elsewhere(QStringLiteral("notes.db")), notes));
    // Two kinds of refusal go through the same checks: a file that exists but holds plain text,
    // and a path where there is no file.
    for (const QString &chosen : {Elsewhere(QStringLiteral("notes.db")), Elsewhere(QStringLiteral("missing.db"))}) {
        SCOPED_TRACE(chosen.toStdString());
        test::DialogScript script;
        script.openFile(QStringLiteral("Ouvrir bibliothèque"), chosen);
        script.message(QStringLiteral("Erreur"), QStringLiteral("*"));
        EXPECT_FALSE(OpenLibraryFile());
    }
    // A refused choice must leave no trace: neither a backup nor a ".new" file beside the library.
    EXPECT_FALSE(QFile::exists(LibraryBackupPath()));
    EXPECT_FALSE(QFile::exists(LibraryDatabasePath() + QStringLiteral(".new")));
    // The refused file belongs to the user and must keep its exact bytes.
    QFile chosen(Elsewhere(QStringLiteral("notes.db")));
    ASSERT_TRUE(chosen.open(QIODevice::ReadOnly));
    EXPECT_EQ(chosen.readAll(), notes);
    // Both connections still work on the same library.
    EXPECT_EQ(ListRows(LibraryRowsQuery(QStringLiteral("artist"))).paths.size(), 3);
    AddTracks(1, QStringLiteral("more"));
    EXPECT_TRUE(TrackExists(QStringLiteral("/m/more-0.mp3")));
    EXPECT_EQ(FindPlaylistId(QStringLiteral("Kept")), 1);
    // The rows listed before the refusal are still shown.
    EXPECT_EQ(RowPaths().size(), 3);
}

TEST_F(LibraryFilesTest, ReplacingLoadsTheChosenLibraryAndKeepsABackup) {
    AddTracks(4, QStringLiteral("old"));
    // Another player's library: tracks only, in the default journal mode.
    const QString other = Elsewhere(QStringLiteral("other.db"));
    {
        // Made with plain SQLite calls, so this file has the tracks table alone and none of the
        // playlist tables the program uses.
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(other).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE tracks (path TEXT PRIMARY KEY,artist TEXT,title TEXT,album TEXT,"
                               "duration TEXT,modified INTEGER);"
                               "INSERT INTO tracks VALUES ('/n/a.mp3','Neu','A','','03:00',5);"
                               "INSERT INTO tracks VALUES ('/n/b.mp3','Alt','B','','',6);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    QString error;
    // The bytes kept for comparison come from the main database file alone, so the checkpoint
    // comes first: rows still in a write-ahead log would not be among them.
    ASSERT_TRUE(CheckpointLibrary(&error)) << error.toStdString();
    QFile oldFile(LibraryDatabasePath());
    ASSERT_TRUE(oldFile.open(QIODevice::ReadOnly));
    const QByteArray oldBytes = oldFile.readAll();
    // Closed before the command replaces this file, so that the test holds no handle on it
    // meanwhile.
    oldFile.close();
    QFile otherFile(other);
    ASSERT_TRUE(otherFile.open(QIODevice::ReadOnly));
    const QByteArray otherBytes = otherFile.readAll();
    otherFile.close();
    {
        test::DialogScript script;
        script.openFile(QStringLiteral("Ouvrir bibliothèque"), other);
        script.message(kLibrary, QStringLiteral("Chargement terminé"));
        ASSERT_TRUE(OpenLibraryFile());
    }
    LoadLibraryView(QStringLiteral("artist"));
    // Sorted by artist, Alt comes before Neu, so b.mp3 is first although it was inserted second.
    EXPECT_EQ(RowPaths(), (QStringList{QStringLiteral("/n/b.mp3"), QStringLiteral("/n/a.mp3")}));
    QFile backup(LibraryBackupPath());
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    // The backup must be the old library byte for byte, not just a file with the same rows.
    EXPECT_EQ(backup.readAll(), oldBytes);
    EXPECT_EQ(QueryFile(LibraryBackupPath(), "SELECT count(*) FROM tracks WHERE artist='old'"),
              QStringList{QStringLiteral("4")});
    // The same QFile is opened a second time, which works only because it was closed after the
    // first read.
    ASSERT_TRUE(otherFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(otherFile.readAll(), otherBytes);
    // The missing tables were made, and both connections work.
    ASSERT_TRUE(CreatePlaylist(QStringLiteral("New")));
    // Id 1 shows that the playlist table started afresh in the chosen library.
    EXPECT_EQ(FindPlaylistId(QStringLiteral("New")), 1);
    AddTracks(1, QStringLiteral("upsert"));
    EXPECT_TRUE(TrackExists(QStringLiteral("/m/upsert-0.mp3")));
}

TEST_F(LibraryFilesTest, ChoosingTheLibraryItselfChangesNothingAndWritesTheBackup) {
    AddTracks(5, QStringLiteral("same"));
    {
        test::DialogScript script;
        // Source and target are the same file here, so a replacement that cleared the target
        // before reading the source would lose all five tracks.
        script.openFile(QStringLiteral("Ouvrir bibliothèque"), LibraryDatabasePath());
        script.message(kLibrary, QStringLiteral("Chargement terminé"));
        ASSERT_TRUE(OpenLibraryFile());
    }
    EXPECT_EQ(ListRows(LibraryRowsQuery(QStringLiteral("artist"))).paths.size(), 5);
    EXPECT_EQ(QueryFile(LibraryBackupPath(), "SELECT count(*) FROM tracks"), QStringList{QStringLiteral("5")});
}

TEST_F(LibraryFilesTest, EmptyingAsksThenClearsEverythingAndRestartsIds) {
    AddTracks(6, QStringLiteral("x"));
    for (const char *name : {"a", "b"})
        ASSERT_TRUE(CreatePlaylist(QString::fromLatin1(name)));
    RefreshPlaylistSelector();
    LoadLibraryView(QStringLiteral("artist"));
    const QString question = QStringLiteral("Voulez-vous vraiment vider complètement la bibliothèque ?");
    {
        test::DialogScript script;
        // First the answer is no: the six rows and the selector must stay as they are. The same
        // question is answered yes further down.
        script.deletion(QStringLiteral("Nouvelle bibliothèque"), question, false);
        EmptyLibrary();
    }
    EXPECT_EQ(RowPaths().size(), 6);
    // Three entries: the one for all music, then playlists a and b.
    EXPECT_EQ(SelectorEntries().size(), 3);
    {
        test::DialogScript script;
        script.deletion(QStringLiteral("Nouvelle bibliothèque"), question, true);
        script.message(kLibrary, QStringLiteral("La bibliothèque a été vidée avec succès."));
        EmptyLibrary();
    }
    EXPECT_TRUE(RowPaths().isEmpty());
    EXPECT_EQ(tk::ListCount(ids::LibraryList), 0);
    EXPECT_EQ(SelectorEntries(), QStringList{QString::fromLatin1(ids::kAllMusic)});
    EXPECT_EQ(tk::ListSelectedIndex(ids::PlaylistSelector), -1);
    // Two playlists existed before. Had the id counter survived the emptying, the next one would
    // get 3 instead of 1.
    ASSERT_TRUE(CreatePlaylist(QStringLiteral("first")));
    EXPECT_EQ(FindPlaylistId(QStringLiteral("first")), 1);
}

TEST_F(LibraryFilesTest, CancellingTheFileBoxesDoesNothing) {
    AddTracks(2, QStringLiteral("c"));
    // One script serves both commands, in the order they are run. No message box is listed, since
    // a cancelled choice ends without one.
    test::DialogScript script;
    script.saveFile(QStringLiteral("Sauvegarder bibliothèque"), QStringLiteral("bibliotheque.db"), QString());
    script.openFile(QStringLiteral("Ouvrir bibliothèque"), QString());
    BackupLibrary();
    EXPECT_FALSE(OpenLibraryFile());
    EXPECT_FALSE(QFile::exists(LibraryBackupPath()));
    EXPECT_EQ(ListRows(LibraryRowsQuery(QStringLiteral("artist"))).paths.size(), 2);
}

TEST_F(LibraryFilesTest, AChosenLibraryStillInItsLogIsReadWhole) {
    // Another program has the chosen library open: its last rows are only in the log.
    const QString other = Elsewhere(QStringLiteral("busy.db"));
    // This connection stays open until the library has been loaded: when the last connection
    // closes, SQLite normally moves the log into the main file and deletes it, and the case under
    // test would be gone.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(other).constData(), &db), SQLITE_OK);
    // With automatic checkpoints off, the table and its row stay in the -wal file. A plain copy of
    // busy.db alone would miss them.
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                           "CREATE TABLE tracks (path TEXT PRIMARY KEY,artist TEXT,title TEXT,album TEXT,"
                           "duration TEXT,modified INTEGER);"
                           "INSERT INTO tracks VALUES ('/w/logged.mp3','In','Log','','',1);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Confirms the starting point: without a log on disk the rest would prove nothing.
    ASSERT_TRUE(QFile::exists(other + QStringLiteral("-wal")));
    {
        test::DialogScript script;
        script.openFile(QStringLiteral("Ouvrir bibliothèque"), other);
        script.message(kLibrary, QStringLiteral("Chargement terminé"));
        ASSERT_TRUE(OpenLibraryFile());
    }
    sqlite3_close(db);
    EXPECT_EQ(ListedPaths(LibraryRowsQuery(QStringLiteral("artist"))), QStringList{QStringLiteral("/w/logged.mp3")});
}
