// Every statement with awkward values: the text stored is the text found again,
// matching is exact, nothing typed by a user changes a statement.
#include "audio_fixtures.h"
#include "library_test_fixture.h"

#include "library/database.h"
#include "library/statements.h"
#include "playlists/playlist_store.h"
#include "scripted_dialogs.h"
#include "ui/library/library_file_commands.h"
#include "ui/library/playlist_commands.h"

#include <QDir>
#include <QFile>

namespace {

// Each text serves as part of a path, as tags and as a playlist name. They must differ from one
// another and have no spaces at either end, since playlist names are unique and trimmed when
// created, and the test looks them up unchanged.
const QStringList kAwkward = {
    QStringLiteral("l'été d'Éric"),
    QStringLiteral("say \"hi\""),
    QStringLiteral("a;b;c"),
    QStringLiteral("x'); DROP TABLE tracks;--"),
    QStringLiteral("SELECT * FROM playlists WHERE 1=1 OR ''='"),
    QStringLiteral("100% _match_"),
    QStringLiteral("back\\slash\ttab"),
    QStringLiteral("日本語 🎵"),
};

// The three suffixes make the fields of one entry differ, so a statement that swapped artist,
// title and album would be noticed. The default of -1 seconds stands for an unknown length.
TrackEntry Entry(const QString &path, const QString &text, int seconds = -1) {
    TrackEntry entry;
    entry.path = path;
    entry.artist = text + QStringLiteral(" (artist)");
    entry.title = text + QStringLiteral(" (title)");
    entry.album = text + QStringLiteral(" (album)");
    entry.seconds = seconds;
    return entry;
}

}  // namespace

using StatementsTest = LibraryTest;

// Each text goes the whole way: track, playlist, membership, then the playlist's rows. Nothing is
// deleted between rounds, so the totals after the loop also show that no text damaged the rows of
// an earlier one.
TEST_F(StatementsTest, AwkwardTextsAreStoredAndFoundExactly) {
    for (const QString &text : kAwkward) {
        SCOPED_TRACE(text.toStdString());
        const QString path = QStringLiteral("/music/") + text + QStringLiteral(".mp3");
        ASSERT_TRUE(UpsertTrack(Entry(path, text, 187), 1234567));

        const std::optional<StoredTrack> stored = SelectTrack(path);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->artist, text + QStringLiteral(" (artist)"));
        EXPECT_EQ(stored->title, text + QStringLiteral(" (title)"));
        EXPECT_EQ(stored->album, text + QStringLiteral(" (album)"));
        EXPECT_EQ(stored->seconds, 187);
        EXPECT_EQ(stored->modified, 1234567);
        EXPECT_TRUE(TrackExists(path));
        // The "/music/" prefix has lower-case letters, so the upper-case path differs even for the
        // Japanese text, which has no case of its own.
        EXPECT_FALSE(TrackExists(path.toUpper()));

        ASSERT_TRUE(CreatePlaylist(text));
        const int id = FindPlaylistId(text);
        EXPECT_GE(id, 1);
        // The name looked up must differ from the stored one. Upper case does that for most texts;
        // where it changes nothing, as with the Japanese one, a space is added at the end instead.
        EXPECT_EQ(FindPlaylistId(text.toUpper() == text ? text + QLatin1Char(' ') : text.toUpper()), -1);
        // Creating a playlist trims its name, but looking one up does not: a leading space is
        // enough to miss it.
        EXPECT_EQ(FindPlaylistId(QLatin1Char(' ') + text), -1);

        QString error;
        ASSERT_TRUE(InsertMembership(id, path, &error)) << error.toStdString();
        const ListedRows rows = ListRows(PlaylistRowsQuery(id));
        // The playlist holds its own track only, although the tracks of earlier rounds are still
        // in the library.
        ASSERT_EQ(rows.paths.toStringList(), QStringList{path});
        EXPECT_EQ(rows.cells.text(0, 0), text + QStringLiteral(" (artist)"));
    }
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM tracks")), QStringList{QString::number(kAwkward.size())});
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM playlists")), QStringList{QString::number(kAwkward.size())});
    QStringList names = kAwkward;
    // Names come back in the order of their UTF-8 bytes. QString's own comparison works on UTF-16
    // units, which can order characters such as emoji differently, so it is not used here.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
    EXPECT_EQ(SelectPlaylistNames(), names);
}

TEST_F(StatementsTest, PathsDifferingInCaseAreTwoTracks) {
    ASSERT_TRUE(UpsertTrack(Entry(QStringLiteral("/m/Song.mp3"), QStringLiteral("a")), 1));
    ASSERT_TRUE(UpsertTrack(Entry(QStringLiteral("/m/song.mp3"), QStringLiteral("b")), 2));
    // The same path a second time replaces the row instead of adding one: three calls leave two
    // tracks, and "/m/song.mp3" has artist "c" and time 3. "S" sorts before "s" because paths
    // compare by their bytes.
    ASSERT_TRUE(UpsertTrack(Entry(QStringLiteral("/m/song.mp3"), QStringLiteral("c")), 3));
    EXPECT_EQ(Query(QStringLiteral("SELECT path, artist, modified FROM tracks ORDER BY path")),
              (QStringList{QStringLiteral("/m/Song.mp3|a (artist)|1"), QStringLiteral("/m/song.mp3|c (artist)|3")}));
}

TEST_F(StatementsTest, LibraryRowsFollowTheFrenchOrderOfEachSortColumn) {
    struct Row {
        const char *artist, *title, *album;
        int seconds;
    };
    const Row rows[] = {
        {"bob", "Zeta", "b", 600},
        {"Émile", "alpha", "A", 120},
        {"Bob", "Alpha", "c", 6005},
        {"alice", "zeta", "B", -1},
    };
    // The number in each path is the row's place in the table above: 0 is bob, 1 Émile, 2 Bob and
    // 3 alice. The expected orders below are written with these numbers.
    int n = 0;
    for (const Row &row : rows) {
        TrackEntry entry;
        entry.path = QStringLiteral("/m/%1.mp3").arg(n++);
        entry.artist = QString::fromUtf8(row.artist);
        entry.title = QString::fromUtf8(row.title);
        entry.album = QString::fromUtf8(row.album);
        entry.seconds = row.seconds;
        ASSERT_TRUE(UpsertTrack(entry, 0));
    }
    const struct {
        const char *column;
        QStringList paths;
    } cases[] = {
        // Case and accents do not order the letters; between equal letters, small letters first.
        {"artist", {"/m/3.mp3", "/m/0.mp3", "/m/2.mp3", "/m/1.mp3"}},
        {"title", {"/m/1.mp3", "/m/2.mp3", "/m/3.mp3", "/m/0.mp3"}},
        {"album", {"/m/1.mp3", "/m/0.mp3", "/m/3.mp3", "/m/2.mp3"}},
        // Lengths are numbers: an unknown one first, then 2 min, 10 min, 100 min.
        {"duration", {"/m/3.mp3", "/m/1.mp3", "/m/0.mp3", "/m/2.mp3"}},
        {"path; DROP TABLE tracks", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        // The last case is not a sort column. It must give an empty list, and the count at the end
        // of the test shows that its text was not run as a statement.
        const ListedRows listed = ListRows(LibraryRowsQuery(QString::fromLatin1(c.column)));
        EXPECT_EQ(listed.paths.toStringList(), c.paths);
        EXPECT_EQ(listed.cells.size(), c.paths.size());
    }
    const ListedRows byArtist = ListRows(LibraryRowsQuery(QStringLiteral("artist")));
    // Row 2 by artist is "/m/2.mp3", after alice and bob. Its 6005 seconds are 100 × 60 + 5 and
    // show as "100:05": minutes go past 59 and are not turned into hours.
    EXPECT_EQ(byArtist.cells.text(2, 0), QStringLiteral("Bob"));
    EXPECT_EQ(byArtist.cells.text(2, 1), QStringLiteral("Alpha"));
    EXPECT_EQ(byArtist.cells.text(2, 2), QStringLiteral("c"));
    EXPECT_EQ(byArtist.cells.text(2, 3), QStringLiteral("100:05"));
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM tracks")), QStringList{QStringLiteral("4")});
}

// Each word must begin a word of the artist, the title or the album, case and accents aside.
TEST_F(StatementsTest, WordSearchListsTheRowsHoldingEachWord) {
    const struct {
        const char *artist, *title, *album;
    } tracks[] = {
        {"Zoé", "Chanson d'amour", "Été"},
        {"Émeric", "Camomille", "Printemps"},
        {"Aline", "Amours d'été", "Œuvres"},
        {"Bob", "Opus 142", "Live"},
    };
    // As in the sorting test, the paths follow the order of the table: 0 is Zoé, 1 Émeric, 2 Aline
    // and 3 Bob.
    int n = 0;
    for (const auto &t : tracks) {
        TrackEntry entry;
        entry.path = QStringLiteral("/m/%1.mp3").arg(n++);
        entry.artist = QString::fromUtf8(t.artist);
        entry.title = QString::fromUtf8(t.title);
        entry.album = QString::fromUtf8(t.album);
        ASSERT_TRUE(UpsertTrack(entry, 0));
    }
    ASSERT_TRUE(CreatePlaylist(QStringLiteral("Soir")));
    const int id = FindPlaylistId(QStringLiteral("Soir"));
    // Only tracks 0 and 1 join the playlist, so each playlist result below is the library's result
    // without tracks 2 and 3.
    for (const char *path : {"/m/0.mp3", "/m/1.mp3"}) {
        QString error;
        ASSERT_TRUE(InsertMembership(id, QString::fromLatin1(path), &error)) << error.toStdString();
    }
    const struct {
        const char *words;
        QStringList library, playlist;
    } cases[] = {
        {"amo", {"/m/2.mp3", "/m/0.mp3"}, {"/m/0.mp3"}},  // Aline before Zoé; not Camomille
        {"ete", {"/m/2.mp3", "/m/0.mp3"}, {"/m/0.mp3"}},
        {"ÉTÉ amour", {"/m/2.mp3", "/m/0.mp3"}, {"/m/0.mp3"}},
        {"emeric", {"/m/1.mp3"}, {"/m/1.mp3"}},
        {"oeuvres", {"/m/2.mp3"}, {}},
        {"42", {}, {}},
        {"amour printemps", {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.words);
        // An apostrophe separates words, so "amo" finds "d'amour". For "ÉTÉ amour" the words may
        // be in different fields: Zoé has one in the title and one in the album. "42" does not
        // begin "142", and no single track has both "amour" and "printemps".
        EXPECT_EQ(ListedPaths(LibraryWordsQuery(QStringLiteral("artist"), QString::fromUtf8(c.words))), c.library);
        EXPECT_EQ(ListedPaths(PlaylistWordsQuery(id, QString::fromUtf8(c.words))), c.playlist);
    }
    // A single letter is enough: "d" begins a word in "Chanson d'amour" and in "Amours d'été", and
    // the title order puts the second first.
    EXPECT_EQ(ListedPaths(LibraryWordsQuery(QStringLiteral("title"), QStringLiteral("d"))),
              (QStringList{QStringLiteral("/m/2.mp3"), QStringLiteral("/m/0.mp3")}));
}

TEST_F(StatementsTest, DuplicateMembershipsAreListedAndExportedTwice) {
    ASSERT_TRUE(UpsertTrack(Entry(QStringLiteral("/m/a'b.mp3"), QStringLiteral("one")), 0));
    ASSERT_TRUE(UpsertTrack(Entry(QStringLiteral("/m/c.mp3"), QStringLiteral("two")), 0));
    ASSERT_TRUE(CreatePlaylist(QStringLiteral("List")));
    const int id = FindPlaylistId(QStringLiteral("List"));
    QString error;
    // "/m/c.mp3" is added twice, and "/m/missing.mp3" has no track row. Both are accepted, so a
    // membership does not require a known track and is not unique.
    for (const char *path : {"/m/c.mp3", "/m/a'b.mp3", "/m/c.mp3", "/m/missing.mp3"})
        ASSERT_TRUE(InsertMembership(id, QString::fromUtf8(path), &error));

    // The track without a row is left out and the repeated one stays twice. This list is sorted,
    // unlike the export below, which keeps the order in which the tracks were added.
    EXPECT_EQ(ListedPaths(PlaylistRowsQuery(id)),
              (QStringList{QStringLiteral("/m/a'b.mp3"), QStringLiteral("/m/c.mp3"), QStringLiteral("/m/c.mp3")}));
    // Starts as false, so the check also fails if the export never sets it.
    bool ok = false;
    const std::vector<ExportedTrack> exported = SelectPlaylistExport(id, &ok);
    ASSERT_TRUE(ok);
    QStringList paths;
    for (const ExportedTrack &track : exported)
        paths << track.path;
    EXPECT_EQ(paths, (QStringList{QStringLiteral("/m/c.mp3"), QStringLiteral("/m/a'b.mp3"), QStringLiteral("/m/c.mp3")}));

    // Removes the track and both of its memberships. The membership of the unknown track is not
    // touched: it remains in the table although no listing shows it.
    DeleteTrackRows(QStringLiteral("/m/c.mp3"));
    EXPECT_EQ(ListedPaths(PlaylistRowsQuery(id)), QStringList{QStringLiteral("/m/a'b.mp3")});
    EXPECT_EQ(Query(QStringLiteral("SELECT track_path FROM playlist_tracks ORDER BY rowid")),
              (QStringList{QStringLiteral("/m/a'b.mp3"), QStringLiteral("/m/missing.mp3")}));
    EXPECT_FALSE(TrackExists(QStringLiteral("/m/c.mp3")));

    // The other way round, deleting a playlist removes its memberships and leaves the tracks in
    // the library.
    DeletePlaylistRows(id);
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM playlist_tracks")), QStringList{QStringLiteral("0")});
    EXPECT_TRUE(TrackExists(QStringLiteral("/m/a'b.mp3")));
}

TEST_F(StatementsTest, DuplicateNameIsRefusedWithTheDatabaseText) {
    // Spaces at both ends are removed before the name is stored. That is why "Rock " collides with
    // it below and brings the database's message.
    ASSERT_TRUE(CreatePlaylist(QStringLiteral("  Rock  ")));
    EXPECT_EQ(SelectPlaylistNames(), QStringList{QStringLiteral("Rock")});
    {
        test::DialogScript script;
        script.message(QStringLiteral("Erreur SQL"), QStringLiteral("Une playlist porte déjà ce nom (UNIQUE constraint failed: playlists.name)"));
        EXPECT_FALSE(CreatePlaylist(QStringLiteral("Rock ")));
    }
    // Nothing is left of this name after trimming, so it is refused. No dialog is scripted for it,
    // unlike the duplicate above.
    EXPECT_FALSE(CreatePlaylist(QStringLiteral("    ")));
    // Uniqueness takes case into account: "rock" is accepted beside "Rock", and is listed after it
    // in byte order.
    EXPECT_TRUE(CreatePlaylist(QStringLiteral("rock")));
    EXPECT_EQ(SelectPlaylistNames(), (QStringList{QStringLiteral("Rock"), QStringLiteral("rock")}));
}

TEST_F(StatementsTest, EmptyingRestartsPlaylistNumbering) {
    for (const char *name : {"a", "b", "c"})
        ASSERT_TRUE(CreatePlaylist(QString::fromLatin1(name)));
    ASSERT_TRUE(UpsertTrack(Entry(QStringLiteral("/m/x.mp3"), QStringLiteral("x")), 0));
    EXPECT_EQ(FindPlaylistId(QStringLiteral("c")), 3);
    QString error;
    // Deleting rows alone would not be enough: an AUTOINCREMENT column remembers its highest
    // number, and the next playlist would get 4. Emptying also has to reset that counter for the
    // new playlist to get 1.
    ASSERT_TRUE(EmptyAllTables(&error)) << error.toStdString();
    // Neither count can be negative, so a sum of 0 means that both tables are empty.
    EXPECT_EQ(Query(QStringLiteral("SELECT (SELECT count(*) FROM tracks) + (SELECT count(*) FROM playlists)")),
              QStringList{QStringLiteral("0")});
    ASSERT_TRUE(CreatePlaylist(QStringLiteral("new")));
    EXPECT_EQ(FindPlaylistId(QStringLiteral("new")), 1);
}

TEST_F(StatementsTest, ReopeningKeepsRowsAndTables) {
    ASSERT_TRUE(UpsertTrack(Entry(QStringLiteral("/m/kept.mp3"), QStringLiteral("k")), 7));
    // The files stay on disk here, unlike in SetUp, so the second opening has to find the existing
    // library and keep its rows.
    CloseLibraryDatabase();
    OpenLibraryDatabaseShowingErrors();
    EXPECT_TRUE(TrackExists(QStringLiteral("/m/kept.mp3")));
    // WAL mode is recorded in the database file itself, which is why Query's separate connection
    // can read it.
    EXPECT_EQ(Query(QStringLiteral("PRAGMA journal_mode")), QStringList{QStringLiteral("wal")});
}

TEST_F(StatementsTest, StartingWithoutAFileCreatesTheTables) {
    CloseLibraryDatabase();
    QFile::remove(LibraryDatabasePath());
    OpenLibraryDatabaseShowingErrors();
    // The name filter leaves out SQLite's own tables, such as sqlite_sequence, which it creates
    // for AUTOINCREMENT.
    EXPECT_EQ(Query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite%' "
                                   "ORDER BY name")),
              (QStringList{QStringLiteral("folders"), QStringLiteral("playlist_tracks"), QStringLiteral("playlists"),
                           QStringLiteral("removed"), QStringLiteral("track_measures"), QStringLiteral("tracks")}));
}
