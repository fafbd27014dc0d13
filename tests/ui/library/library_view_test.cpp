// The library list: sorts, the playlist selector, deleting with its question.
#include "heard_news.h"
#include "library_test_fixture.h"

#include "base/french_order.h"
#include "library/database.h"
#include "library/duration_text.h"
#include "library/statements.h"
#include "playlists/playlist_store.h"
#include "scripted_dialogs.h"
#include "toolkit/controls.h"
#include "toolkit/registry.h"
#include "toolkit/windows.h"
#include "ui/shell/ids.h"
#include "ui/shell/keyboard_navigation.h"
#include "library/duration_text.h"
#include "ui/library/library_view.h"
#include "ui/library/playlist_commands.h"
#include "ui/library/word_search.h"
#include "toolkit/announce.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QThread>
#include <sqlite3.h>

namespace {

// The paths of rows "name|path" sorted by name as the list sorts it, worked out here row by row.
QStringList PathsInFrenchOrder(const QStringList &namesAndPaths) {
    // Each row is cut at its first bar: the name before it is the sort key, in UTF-8 as
    // CompareFrench takes it, and all that follows is the path. A name holding a bar would be cut
    // in the wrong place.
    std::vector<std::pair<QByteArray, QString>> rows;
    for (const QString &row : namesAndPaths)
        rows.emplace_back(row.section(QLatin1Char('|'), 0, 0).toUtf8(), row.section(QLatin1Char('|'), 1));
    // A stable sort leaves rows with equal names in the order the query returned them.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto &a, const auto &b) { return base::CompareFrench(a.first, b.first) < 0; });
    QStringList paths;
    for (const auto &row : rows)
        paths << row.second;
    return paths;
}

QStringList heard;  // UI thread only
// A plain function, so it can be given to SetAnnouncementWitness. It adds to the file-wide list,
// which the test using it has to clear first.
void Hear(const QString &text) { heard << text; }

const QString kLibrary = QStringLiteral("Bibliothèque");
const QString kDeleteQuestion = QStringLiteral("Supprimer les morceaux sélectionnés ?");

}  // namespace

// Starts each test with ten known tracks listed by artist. The values follow from the number i in
// the path, so tests can work out which row holds which track: /m/9.mp3 has artist A0, title T7
// and album B3.
class LibraryViewTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // Ten tracks: artists A0..A9 in reverse path order, titles and albums in other orders.
        for (int i = 0; i < 10; ++i) {
            TrackEntry entry;
            entry.path = QStringLiteral("/m/%1.mp3").arg(i);
            // Reversing the number makes artist order the opposite of path order, so a list left
            // in insertion order cannot pass for a sorted one.
            entry.artist = QStringLiteral("A%1").arg(9 - i);
            // 3 and 7 share no factor with 10, so the ten titles and the ten albums are all
            // different: i = 0, 1, 2, 3, 4 gives T0, T3, T6, T9, T2.
            entry.title = QStringLiteral("T%1").arg((i * 3) % 10);
            entry.album = QStringLiteral("B%1").arg((i * 7) % 10);
            // Lengths repeat as 0, 60, 120 and 180 seconds, so the sort by duration has ties.
            entry.seconds = (i % 4) * 60;
            ASSERT_TRUE(UpsertTrack(entry, 0));
        }
        LoadLibraryView(QStringLiteral("artist"));
    }

    // Texts of one column as the list shows them, top to bottom; 0 is the artist, 1 the title, 2
    // the album and 3 the duration.
    static QStringList Column(int column) {
        QStringList texts;
        for (const QStringList &row : ShownRows())
            texts << row[column];
        return texts;
    }
};

TEST_F(LibraryViewTest, FourSortsShowTheWholeLibrary) {
    ASSERT_TRUE(CreatePlaylist(QStringLiteral("P")));
    // An empty playlist is shown first, so the first sort has to leave it and bring the whole
    // library back.
    LoadPlaylistView(FindPlaylistId(QStringLiteral("P")));
    EXPECT_EQ(ShownPlaylistId(), 1);
    EXPECT_TRUE(RowPaths().isEmpty());

    const struct {
        const char *column;
        int cell;
    } sorts[] = {{"artist", 0}, {"title", 1}, {"album", 2}, {"duration", 3}};
    for (const auto &sort : sorts) {
        SCOPED_TRACE(sort.column);
        LoadLibraryView(QString::fromLatin1(sort.column));
        EXPECT_EQ(ShownPlaylistId(), 0);
        const QStringList cells = Column(sort.cell);
        ASSERT_EQ(cells.size(), 10);
        // Plain text order is enough as a check here: the names are a letter and one digit, and
        // the lengths stay at three minutes or less.
        EXPECT_TRUE(std::is_sorted(cells.begin(), cells.end()));
        ASSERT_EQ(RowPaths().size(), 10);
        // Paths stay in step with the rows.
        for (int row = 0; row < 10; ++row)
            EXPECT_EQ(Query(QStringLiteral("SELECT artist FROM tracks WHERE path='%1'").arg(RowPaths()[row])),
                      QStringList{tk::ListText(ids::LibraryList, row, 0)});
    }
    // Listing the rows again leaves none of them selected.
    EXPECT_EQ(tk::ListSelectedIndex(ids::LibraryList), -1);
}

TEST_F(LibraryViewTest, EachSortIsToldOnceItsRowsAreListed) {
    ASSERT_TRUE(CreatePlaylist(QStringLiteral("P")));
    // Starting from a playlist shows that the first sort also returns to the library.
    LoadPlaylistView(FindPlaylistId(QStringLiteral("P")));
    const struct {
        const char *column, *news;
    } sorts[] = {{"title", "Trié par titre"},
                 {"artist", "Trié par artiste"},
                 {"album", "Trié par album"},
                 {"duration", "Trié par durée"}};
    for (const auto &sort : sorts) {
        SCOPED_TRACE(sort.column);
        // A new listener for each sort, so that texts told for the previous one cannot count for
        // this one.
        HeardNews news;
        SortLibraryCommand(QString::fromLatin1(sort.column));
        EXPECT_EQ(news.told(), QStringList{QString::fromUtf8(sort.news)});
        EXPECT_EQ(ShownPlaylistId(), 0);
        EXPECT_EQ(RowPaths().size(), 10);
    }
    // Two sorts before a turn: only the one on screen is told.
    HeardNews news;
    SortLibraryCommand(QStringLiteral("title"));
    SortLibraryCommand(QStringLiteral("album"));
    EXPECT_EQ(news.told(), QStringList{QStringLiteral("Trié par album")});
}

TEST_F(LibraryViewTest, DeletingThreeSelectedRowsKeepsTheOtherSeven) {
    // The titles run from T0 to T9, so in this order row n holds title Tn.
    LoadLibraryView(QStringLiteral("title"));
    // Paths are noted before the deletion, because row numbers shift once rows are gone.
    const QStringList doomed = {RowPaths()[1], RowPaths()[4], RowPaths()[8]};
    // Rows are chosen out of order on purpose: the result must not depend on the order of
    // selection.
    ChooseLibraryRows({8, 1, 4});
    // The focus is outside the list, yet the key still deletes the chosen rows.
    tk::FocusControl(ids::PlaylistSelector);
    {
        test::DialogScript script;
        script.deletion(kLibrary, kDeleteQuestion, true);
        DeleteKeyCommand();
    }
    EXPECT_EQ(RowPaths().size(), 7);
    for (const QString &path : doomed)
        EXPECT_FALSE(RowPaths().toStringList().contains(path)) << path.toStdString();
    // The list was sorted by title, but after a deletion it comes back by artist.
    const QStringList artists = Column(0);
    EXPECT_TRUE(std::is_sorted(artists.begin(), artists.end()));
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM tracks")), QStringList{QStringLiteral("7")});
    // The user stays where the first deleted row was: on the row that took its place.
    EXPECT_EQ(tk::ListSelectedRows(ids::LibraryList), std::vector<int>{1});
}

TEST_F(LibraryViewTest, DeletingTheLastRowsLeavesTheNewLastRowSelected) {
    LoadLibraryView(QStringLiteral("title"));
    // Removing rows 8 and 9 leaves rows 0 to 7. The first deleted place, 8, no longer exists, so
    // the selection falls back to 7.
    ChooseLibraryRows({8, 9});
    {
        test::DialogScript script;
        script.deletion(kLibrary, kDeleteQuestion, true);
        DeleteKeyCommand();
    }
    EXPECT_EQ(tk::ListSelectedRows(ids::LibraryList), std::vector<int>{7});
}

TEST_F(LibraryViewTest, AnsweringNoDeletesNothingButShowsTheLibraryByArtist) {
    ASSERT_TRUE(CreatePlaylist(QStringLiteral("P")));
    const int id = FindPlaylistId(QStringLiteral("P"));
    QString error;
    ASSERT_TRUE(InsertMembership(id, QStringLiteral("/m/3.mp3"), &error));
    // A playlist is shown before the question, so the return to the library is visible even though
    // the answer is no.
    LoadPlaylistView(id);
    ChooseLibraryRows({0});
    {
        test::DialogScript script;
        script.deletion(kLibrary, kDeleteQuestion, false);
        DeleteKeyCommand();
    }
    // The refusal keeps all ten tracks, but the view still leaves the playlist for the library
    // sorted by artist.
    EXPECT_EQ(ShownPlaylistId(), 0);
    EXPECT_EQ(RowPaths().size(), 10);
    EXPECT_EQ(Column(0).front(), QStringLiteral("A0"));
}

TEST_F(LibraryViewTest, DeleteKeyIsIgnoredInTheSearchFieldOrWithoutSelection) {
    // Any box would fail the test: the script is empty.
    test::DialogScript script;
    // A row is selected first, so only the focus in the search field can hold back the deletion.
    ChooseLibraryRows({2});
    tk::ActivateWindow(ids::MainWindow);
    // The focus may arrive only after window events have been handled, so it is asked for again
    // each turn, for at most 100 turns of up to about 10 ms.
    for (int turn = 0; turn < 100 && tk::FocusedControl() != ids::SearchField; ++turn) {
        tk::FocusControl(ids::SearchField);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Stops here if the focus never came: the next call would then test another case and could
    // open the question.
    ASSERT_EQ(tk::FocusedControl(), int(ids::SearchField));
    DeleteKeyCommand();
    tk::FocusControl(ids::LibraryList);
    // Index -1 clears the selection. The focus is now on the list, so this time the missing
    // selection is the reason nothing is deleted.
    tk::ListSelect(ids::LibraryList, -1);
    DeleteKeyCommand();
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM tracks")), QStringList{QStringLiteral("10")});
}

TEST_F(LibraryViewTest, DeletingWhileAPlaylistIsShownRemovesTheTrackEverywhere) {
    for (const char *name : {"P", "Q"})
        ASSERT_TRUE(CreatePlaylist(QString::fromLatin1(name)));
    QString error;
    // The same track goes twice into playlist 1 and once into playlist 2.
    for (int id : {1, 2, 1})
        ASSERT_TRUE(InsertMembership(id, QStringLiteral("/m/5.mp3"), &error));
    ASSERT_TRUE(InsertMembership(1, QStringLiteral("/m/6.mp3"), &error));
    LoadPlaylistView(1);
    // A track added twice is listed twice. /m/6.mp3 has artist A3 and comes before the two rows of
    // /m/5.mp3, whose artist is A4.
    ASSERT_EQ(RowPaths(), (QStringList{QStringLiteral("/m/6.mp3"), QStringLiteral("/m/5.mp3"),
                                       QStringLiteral("/m/5.mp3")}));
    // Only one of the two equal rows is chosen.
    ChooseLibraryRows({1});
    {
        test::DialogScript script;
        script.deletion(kLibrary, kDeleteQuestion, true);
        DeleteKeyCommand();
    }
    // One deleted row takes away all three memberships of the track, in both playlists; only the
    // other track's membership is left.
    EXPECT_EQ(Query(QStringLiteral("SELECT playlist_id, track_path FROM playlist_tracks")),
              QStringList{QStringLiteral("1|/m/6.mp3")});
    EXPECT_EQ(ShownPlaylistId(), 0);
}

TEST_F(LibraryViewTest, PlaylistSelectorShowsTheChosenEntry) {
    ASSERT_TRUE(CreatePlaylist(QStringLiteral("Jazz")));
    // Gives a playlist the same name as the selector's fixed first entry, so two entries read
    // alike.
    ASSERT_TRUE(CreatePlaylist(QString::fromLatin1(ids::kAllMusic)));
    QString error;
    ASSERT_TRUE(InsertMembership(FindPlaylistId(QStringLiteral("Jazz")), QStringLiteral("/m/2.mp3"), &error));
    RefreshPlaylistSelector();
    ASSERT_EQ(SelectorEntries(), (QStringList{QString::fromLatin1(ids::kAllMusic), QStringLiteral("Jazz"),
                                              QString::fromLatin1(ids::kAllMusic)}));
    EXPECT_EQ(tk::ListSelectedIndex(ids::PlaylistSelector), -1);

    // No entry is selected at this point, and the event must leave the ten rows listed.
    PlaylistSelectorEvent();
    EXPECT_EQ(RowPaths().size(), 10);

    tk::ListSelect(ids::PlaylistSelector, 1);
    PlaylistSelectorEvent();
    EXPECT_EQ(ShownPlaylistId(), FindPlaylistId(QStringLiteral("Jazz")));
    EXPECT_EQ(RowPaths(), QStringList{QStringLiteral("/m/2.mp3")});

    // A playlist named like the first entry still shows the whole library.
    tk::ListSelect(ids::PlaylistSelector, 2);
    PlaylistSelectorEvent();
    EXPECT_EQ(ShownPlaylistId(), 0);
    EXPECT_EQ(RowPaths().size(), 10);
}

// 100,000 rows arrive in batches while the loop turns; whoever reads the list sees them all.
// A length the decoder found shows in its row at once, the other rows as they were; a path
// the list does not show changes nothing.
TEST_F(LibraryViewTest, ADecodedLengthShowsInItsRow) {
    // The track /m/4.mp3 has artist A5. The row is looked up by path, so the test does not rely on
    // its place.
    const int row = RowOfPath(QStringLiteral("/m/4.mp3"));
    ASSERT_GE(row, 0);
    const QStringList before = Column(3);
    // 125 seconds is 2 × 60 + 5 and shows as 02:05. The second path is in no row and must be
    // passed over.
    ShowDecodedLengths({{QStringLiteral("/m/4.mp3"), 125}, {QStringLiteral("/m/absent.mp3"), 7}});
    QStringList expected = before;
    expected[row] = DurationCell(125);
    EXPECT_EQ(Column(3), expected);
    EXPECT_EQ(tk::ListText(ids::LibraryList, row, 3), QStringLiteral("02:05"));
    // Rows listed afresh read the database again.
    LoadLibraryView(QStringLiteral("artist"));
    // The old text is back, so the decoded length was put in the list only and not written to the
    // database.
    EXPECT_EQ(Column(3), before);
}

// Built on LibraryTest and not on LibraryViewTest, so the ten small tracks are not there and the
// counts below are exact.
TEST_F(LibraryTest, AHundredThousandRowsAreAllListedSortedAndSearched) {
    // 7919 shares no factor with 100000, so (i * 7919) % 100000 gives each number from 0 to 99999
    // once, in a scattered order. Artists are thus unique and far from insertion order. The two
    // accented names added at the end bring the total to 100002.
    const char *fill =
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999) "
        "INSERT INTO tracks (path,artist,title,album,duration,modified) SELECT '/m/' || i || '.mp3', "
        "'Artiste ' || ((i * 7919) % 100000), 'Titre ' || i, 'Album ' || (i % 300), (i % 12) * 60 + i % 60, 0 FROM n; "
        "INSERT INTO tracks (path,artist,title,album,duration,modified) VALUES ('/m/zoé.mp3', 'Zoé', 'z', 'z', NULL, 0), "
        "('/m/eric.mp3', 'éric', 'e', 'e', NULL, 0);";
    ASSERT_EQ(sqlite3_exec(Connection(UpsertConnection), fill, nullptr, nullptr, nullptr), SQLITE_OK);
    // The expected order is worked out apart from the list, from unsorted rows, so both can be
    // compared in full.
    const QStringList byArtist = PathsInFrenchOrder(Query(QStringLiteral("SELECT artist, path FROM tracks")));
    ASSERT_EQ(byArtist.size(), 100002);
    const int eric = int(byArtist.indexOf(QStringLiteral("/m/eric.mp3")));
    ASSERT_LT(eric, 100001) << "éric comes among the E's, before the last row (Zoé)";

    LoadLibraryView(QStringLiteral("artist"));
    EXPECT_EQ(RowPaths(), byArtist);
    EXPECT_EQ(tk::ListCount(ids::LibraryList), 100002);
    EXPECT_EQ(tk::ListText(ids::LibraryList, eric, 0), QStringLiteral("éric"));
    EXPECT_EQ(tk::ListText(ids::LibraryList, 100001, 0), QStringLiteral("Zoé"));

    // The number 99999 belongs to one artist only, so the search has a single right answer.
    // value(0) gives an empty text instead of failing if the query found nothing.
    const int last = int(byArtist.indexOf(Query(QStringLiteral("SELECT path FROM tracks WHERE artist='Artiste 99999'")).value(0)));
    // The searches cover a capital, an accent and a bare letter: "ÉR" and "e" both lead to éric,
    // the only artist starting with an e. "Artiste 0" fits one row, since the numbers have no
    // leading zeros.
    const struct {
        QString typed;
        int row;
    } searches[] = {
        {QStringLiteral("artiste 99999"), last},
        {QStringLiteral("ÉR"), eric},
        {QStringLiteral("e"), eric},
        {QStringLiteral("zo"), int(byArtist.indexOf(QStringLiteral("/m/zoé.mp3")))},
        {QStringLiteral("Artiste 0"), 0},
    };
    for (const auto &search : searches) {
        SCOPED_TRACE(search.typed.toStdString());
        PrefixSearch(search.typed);
        EXPECT_EQ(tk::ListSelectedIndex(ids::LibraryList), search.row);
    }
    // The last search left the selection on row 0, so the jump to Zoé really has to move it.
    FirstLetterJump(u'z');
    EXPECT_EQ(tk::ListSelectedIndex(ids::LibraryList), byArtist.indexOf(QStringLiteral("/m/zoé.mp3")));

    // A sort asked while the last one is still reading replaces it whole.
    LoadLibraryView(QStringLiteral("artist"));
    LoadLibraryView(QStringLiteral("title"));
    EXPECT_EQ(RowPaths(), PathsInFrenchOrder(Query(QStringLiteral("SELECT title, path FROM tracks"))));

    // Left to the loop's turns, the rows come in after the user's row, which stays current.
    LoadLibraryView(QStringLiteral("artist"));
    // The Qt view is asked directly for its row count, because reading the rows through the
    // library's own helpers would bring in all of them and end the partial load.
    auto *view = qobject_cast<QAbstractItemView *>(tk::detail::ControlWidget(ids::LibraryList));
    ASSERT_NE(view, nullptr);
    // Turns are limited so that a load that never delivers fails the test instead of hanging it:
    // 20000 turns of 100 µs are at least two seconds.
    for (int turn = 0; turn < 20000 && view->model()->rowCount() == 0; ++turn) {
        AdvanceLibraryLoad();
        QThread::usleep(100);
    }
    ASSERT_GT(view->model()->rowCount(), 0);
    // The first row is made current as soon as there is one, normally while later batches are
    // still to come.
    view->setCurrentIndex(view->model()->index(0, 0));
    for (int turn = 0; turn < 20000 && view->model()->rowCount() < 100002; ++turn) {
        AdvanceLibraryLoad();
        QThread::usleep(100);
    }
    EXPECT_EQ(view->model()->rowCount(), 100002);
    // The batches that followed must not have moved the current row.
    EXPECT_EQ(tk::ListSelectedIndex(ids::LibraryList), 0);
    EXPECT_EQ(RowPaths(), byArtist);
}

// The list's loading thread reads the file through a connection of its own: closing the
// library ends it first, and the rows it read still reach the list afterwards.
TEST_F(LibraryTest, ClosingTheLibraryEndsTheListsLoadAndKeepsItsRows) {
    const char *fill = "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 49999) "
                       "INSERT INTO tracks (path,artist,title,album,duration,modified) "
                       "SELECT '/m/' || i || '.mp3', 'Artiste ' || i, 't', 'a', NULL, 0 FROM n;";
    ASSERT_EQ(sqlite3_exec(Connection(UpsertConnection), fill, nullptr, nullptr, nullptr), SQLITE_OK);
    // The expected order is read before closing, while the connection is still open. The artists
    // are one word and a number in plain ASCII, so SQLite's own order serves here.
    const QStringList byArtist = Query(QStringLiteral("SELECT path FROM tracks ORDER BY artist"));
    LoadLibraryView(QStringLiteral("artist"));
    // Called right after the load was started, to catch the reading thread at work.
    CloseLibraryDatabase();
    // Checked before the rows are read, so it is the closing, not a later reader, that brought the
    // load to its end.
    EXPECT_TRUE(listing().load.complete());
    EXPECT_EQ(RowPaths(), byArtist);
    EXPECT_EQ(tk::ListCount(ids::LibraryList), 50000);
    // Once the rows have been taken into the list, nothing is left to load.
    EXPECT_FALSE(LibraryLoading());
}

// Ctrl+F: the rows holding the words replace the list's, the first selected and told with the
// count; words no row holds leave the list and its row as they were; Ctrl+Shift+F comes back.
TEST_F(LibraryViewTest, WordSearchShowsTheRowsHoldingTheWordsAndComesBack) {
    // From here the spoken texts go to Hear. They are checked by position, so the list is cleared
    // first.
    tk::SetAnnouncementWitness(Hear);
    heard.clear();
    tk::FocusControl(ids::SearchField);
    tk::SetControlText(ids::SearchField, QStringLiteral("b3 T7"));  // /m/9.mp3: album B3, title T7
    // Both words must be in the row, but each may sit in a different column, and case does not
    // count: "b3" finds album B3.
    WordSearchCommand();
    ASSERT_EQ(RowPaths(), QStringList{QStringLiteral("/m/9.mp3")});
    EXPECT_EQ(SearchedWords(), QStringLiteral("b3 T7"));
    EXPECT_EQ(tk::ListSelectedIndex(ids::LibraryList), 0);
    EXPECT_EQ(heard.value(0), QStringLiteral("1 résultat. ") + tk::ListRowSpoken(ids::LibraryList, 0));

    // Each of the ten titles holds a T, so this search brings all the rows back as results.
    tk::SetControlText(ids::SearchField, QStringLiteral("t"));
    WordSearchCommand();
    EXPECT_EQ(RowPaths().size(), 10);
    EXPECT_TRUE(heard.value(1).startsWith(QStringLiteral("10 résultats. ")));

    // A row other than the first is chosen and its path kept, to tell a selection that stayed from
    // one that was reset to the top.
    tk::ListSelect(ids::LibraryList, 3);
    const QString third = RowPaths()[3];
    tk::SetControlText(ids::SearchField, QStringLiteral("zzz"));
    WordSearchCommand();
    EXPECT_EQ(heard.value(2), QStringLiteral("Aucun résultat"));
    EXPECT_EQ(SearchedWords(), QStringLiteral("t")) << "the last results stay";
    EXPECT_EQ(RowPaths().size(), 10);
    // Compared by path, which proves that the same track is selected and not just some row.
    EXPECT_EQ(RowPaths()[tk::ListSelectedIndex(ids::LibraryList)], third);

    // Going back to the whole list forgets the searched words but keeps the user's track selected.
    WholeListCommand();
    EXPECT_TRUE(SearchedWords().isEmpty());
    EXPECT_EQ(RowPaths().size(), 10);
    EXPECT_EQ(RowPaths()[tk::ListSelectedIndex(ids::LibraryList)], third);
    EXPECT_TRUE(heard.value(3).startsWith(QStringLiteral("Liste complète. ")));

    // Spaces and an apostrophe hold no word to look for. The count stays at the four texts heard
    // so far, so not even "Aucun résultat" is told.
    tk::SetControlText(ids::SearchField, QStringLiteral(" ' "));
    WordSearchCommand();
    EXPECT_EQ(heard.size(), 4) << "no word: nothing is searched";
    // The witness is taken away so that later tests do not go on adding to the list.
    tk::SetAnnouncementWitness(nullptr);
}
