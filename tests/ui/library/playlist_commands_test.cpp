// Creating, filling and deleting playlists through their commands.
#include "heard_news.h"
#include "library_test_fixture.h"

#include "library/database.h"
#include "library/statements.h"
#include "playlists/playlist_store.h"
#include "scripted_dialogs.h"
#include "toolkit/controls.h"
#include "toolkit/registry.h"
#include "ui/shell/ids.h"
#include "ui/library/library_view.h"
#include "ui/library/playlist_commands.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <sqlite3.h>

namespace {

// Entry 0 of the selector; playlists follow it from index 1, sorted by name.
const QString kAll = QString::fromLatin1(ids::kAllMusic);

// Answers the name dialog and expects no other box. Names that bring up an error need their own
// script with the message added.
void AskName(const QString &answer) {
    test::DialogScript script;
    script.input(QStringLiteral("Nouvelle playlist"), QStringLiteral("Nom de la playlist :"), answer);
    NewPlaylistCommand();
}

}  // namespace

// Starts each test with five tracks, A0 to A4, shown sorted by artist, so that row i of the list
// is /m/i.mp3 and row numbers can be read as paths.
class PlaylistCommandsTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        for (int i = 0; i < 5; ++i) {
            TrackEntry entry;
            entry.path = QStringLiteral("/m/%1.mp3").arg(i);
            entry.artist = QStringLiteral("A%1").arg(i);
            ASSERT_TRUE(UpsertTrack(entry, 0));
        }
        // Must come after the inserts, since the view shows what the library held when it was
        // loaded.
        LoadLibraryView(QStringLiteral("artist"));
    }
    // Gives "id|path" strings in the order of insertion, which makes duplicates and the order of
    // additions visible to the tests.
    static QStringList Memberships() {
        return Query(QStringLiteral("SELECT playlist_id, track_path FROM playlist_tracks ORDER BY rowid"));
    }
};

TEST_F(PlaylistCommandsTest, NewPlaylistNames) {
    // The spaces around the name are trimmed before it is stored, as the next check shows.
    AskName(QStringLiteral("  Rock  "));
    EXPECT_EQ(SelectorEntries(), (QStringList{kAll, QStringLiteral("Rock")}));
    // Creating a playlist rebuilds the selector and leaves it with no selection, which reads as
    // -1.
    EXPECT_EQ(tk::ListSelectedIndex(ids::PlaylistSelector), -1);
    // Neither a blank answer nor a null one creates a playlist, and neither brings up an error
    // box.
    AskName(QStringLiteral("   "));
    AskName(QString());
    AskName(QStringLiteral("Blues"));
    EXPECT_EQ(SelectorEntries(), (QStringList{kAll, QStringLiteral("Blues"), QStringLiteral("Rock")}));
    {
        test::DialogScript script;
        script.input(QStringLiteral("Nouvelle playlist"), QStringLiteral("Nom de la playlist :"), QStringLiteral("Rock"));
        // The refusal comes from the database's UNIQUE constraint; the box puts a readable
        // sentence before SQLite's own text.
        script.message(QStringLiteral("Erreur SQL"), QStringLiteral("Une playlist porte déjà ce nom (UNIQUE constraint failed: playlists.name)"));
        NewPlaylistCommand();
    }
    EXPECT_EQ(SelectorEntries(), (QStringList{kAll, QStringLiteral("Blues"), QStringLiteral("Rock")}));
    // The list of tracks is not reloaded by creating a playlist.
    EXPECT_EQ(RowPaths().size(), 5);
}

TEST_F(PlaylistCommandsTest, ANewPlaylistAndTheOneChosenAreTold) {
    // told() hands over what was said since the previous call, so each check below sees just the
    // news of the steps before it.
    HeardNews news;
    AskName(QStringLiteral("  Matinale  "));
    EXPECT_EQ(news.told(), QStringList{QStringLiteral("Playlist Matinale créée")});
    AskName(QStringLiteral("   "));
    {
        test::DialogScript script;
        script.input(QStringLiteral("Nouvelle playlist"), QStringLiteral("Nom de la playlist :"),
                     QStringLiteral("Matinale"));
        script.message(QStringLiteral("Erreur SQL"), QStringLiteral("Une playlist porte déjà ce nom (UNIQUE constraint failed: playlists.name)"));
        NewPlaylistCommand();
    }
    // Neither the blank name nor the refused duplicate may be announced as a created playlist.
    EXPECT_EQ(news.told(), QStringList{});

    const int id = FindPlaylistId(QStringLiteral("Matinale"));
    AddTrackToPlaylist(QStringLiteral("/m/1.mp3"), id);
    AddTrackToPlaylist(QStringLiteral("/m/3.mp3"), id);
    ASSERT_TRUE(CreatePlaylist(QStringLiteral("Solo")));
    AddTrackToPlaylist(QStringLiteral("/m/2.mp3"), FindPlaylistId(QStringLiteral("Solo")));
    AskName(QStringLiteral("Vide"));
    // Drops the announcement of Vide, which would otherwise be mixed with the news of the first
    // choice.
    news.told();
    // Indexes follow the sorted selector: Matinale, Solo, Vide, with the whole library at 0. The
    // word is singular for 0 and 1 and plural from 2, so Vide gives "0 morceau".
    const struct {
        int entry;
        const char *news;
    } choices[] = {{1, "Matinale, 2 morceaux"},
                   {2, "Solo, 1 morceau"},
                   {3, "Vide, 0 morceau"},
                   {0, "Toutes les musiques, 5 morceaux"}};
    for (const auto &choice : choices) {
        tk::ListSelect(ids::PlaylistSelector, choice.entry);
        PlaylistSelectorEvent();
        EXPECT_EQ(news.told(), QStringList{QString::fromUtf8(choice.news)});
    }
    // Down twice before a turn: only the entry reached is told.
    tk::ListSelect(ids::PlaylistSelector, 1);
    // No told() separates the two events, so Matinale's news is still waiting when Solo's replaces
    // it.
    PlaylistSelectorEvent();
    tk::ListSelect(ids::PlaylistSelector, 2);
    PlaylistSelectorEvent();
    EXPECT_EQ(news.told(), QStringList{QStringLiteral("Solo, 1 morceau")});
}

TEST_F(PlaylistCommandsTest, AddingTheSelectionTwiceGivesTwoMembershipsEach) {
    AskName(QStringLiteral("Mix"));
    AskName(QStringLiteral("Autre"));
    ChooseLibraryRows({0, 2, 4});
    for (int round = 0; round < 2; ++round) {
        test::DialogScript script;
        // Index 1 is Mix: the dialog lists playlists by name, Autre first, and does not offer the
        // whole library.
        script.choose(QStringLiteral("Choisir une playlist"), 1);
        AddSelectionToPlaylist();
        EXPECT_EQ(script.responder().seen.back().items, (QStringList{QStringLiteral("Autre"), QStringLiteral("Mix")}));
    }
    const QString mix = QString::number(FindPlaylistId(QStringLiteral("Mix")));
    // The second round repeats the three rows of the first instead of skipping them, 6 in all, and
    // Autre receives none.
    EXPECT_EQ(Memberships(), (QStringList{mix + "|/m/0.mp3", mix + "|/m/2.mp3", mix + "|/m/4.mp3", mix + "|/m/0.mp3",
                                          mix + "|/m/2.mp3", mix + "|/m/4.mp3"}));
    {
        test::DialogScript script;
        // -1 is a dialog closed without a choice: the count must stay at 6.
        script.choose(QStringLiteral("Choisir une playlist"), -1);
        AddSelectionToPlaylist();
    }
    EXPECT_EQ(Memberships().size(), 6);
}

TEST_F(PlaylistCommandsTest, WithNoPlaylistTheDialogIsEmptyAndNothingIsAdded) {
    ChooseLibraryRows({1});
    test::DialogScript script;
    script.choose(QStringLiteral("Choisir une playlist"), -1);
    AddSelectionToPlaylist();
    EXPECT_TRUE(script.responder().seen.back().items.isEmpty());
    EXPECT_TRUE(Memberships().isEmpty());
}

TEST_F(PlaylistCommandsTest, AFailingMembershipInsertShowsOneBoxPerRow) {
    AskName(QStringLiteral("Mix"));
    // With the table gone, each insert fails on its own. Two selected rows therefore need two
    // messages in the script: the first failure does not stop the second attempt.
    ASSERT_EQ(sqlite3_exec(Connection(QueryConnection), "DROP TABLE playlist_tracks", nullptr, nullptr, nullptr),
              SQLITE_OK);
    ChooseLibraryRows({0, 1});
    test::DialogScript script;
    script.choose(QStringLiteral("Choisir une playlist"), 0);
    script.message(QStringLiteral("SQL"), QStringLiteral("La bibliothèque n'a pas la forme attendue (no such table: playlist_tracks)"));
    script.message(QStringLiteral("SQL"), QStringLiteral("La bibliothèque n'a pas la forme attendue (no such table: playlist_tracks)"));
    AddSelectionToPlaylist();
}

TEST_F(PlaylistCommandsTest, DeletingAPlaylistKeepsItsTracksAndTheOthers) {
    AskName(QStringLiteral("Keep"));
    AskName(QStringLiteral("Gone"));
    const int keep = FindPlaylistId(QStringLiteral("Keep"));
    const int gone = FindPlaylistId(QStringLiteral("Gone"));
    // /m/1.mp3 belongs to both playlists, so deleting Gone must remove its rows by playlist and
    // not by track.
    AddTrackToPlaylist(QStringLiteral("/m/1.mp3"), keep);
    AddTrackToPlaylist(QStringLiteral("/m/1.mp3"), gone);
    AddTrackToPlaylist(QStringLiteral("/m/2.mp3"), gone);
    // The view shows the playlist about to be deleted, so the command must also bring it back to
    // the whole library, checked at the end by id 0 and five rows.
    LoadPlaylistView(gone);

    {
        // "Toutes les musiques" and no selection: no question at all.
        test::DialogScript script;
        tk::ListSelect(ids::PlaylistSelector, -1);
        DeletePlaylistCommand();
        tk::ListSelect(ids::PlaylistSelector, 0);
        DeletePlaylistCommand();
    }
    const QString question = QStringLiteral("Supprimer la playlist 'Gone' ?");
    // Gone sorts before Keep, so it is entry 1 although it was created second.
    tk::ListSelect(ids::PlaylistSelector, 1);
    {
        test::DialogScript script;
        script.deletion(QStringLiteral("Playlist"), question, false);
        DeletePlaylistCommand();
    }
    // After a refusal the playlist is still there under the same id.
    EXPECT_EQ(FindPlaylistId(QStringLiteral("Gone")), gone);
    {
        test::DialogScript script;
        script.deletion(QStringLiteral("Playlist"), question, true);
        DeletePlaylistCommand();
    }
    EXPECT_EQ(FindPlaylistId(QStringLiteral("Gone")), -1);
    // Of the three memberships, the two of Gone are removed and the one of Keep stays; the tracks
    // themselves remain in the library.
    EXPECT_EQ(Memberships(), QStringList{QString::number(keep) + QStringLiteral("|/m/1.mp3")});
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM tracks")), QStringList{QStringLiteral("5")});
    EXPECT_EQ(SelectorEntries(), (QStringList{kAll, QStringLiteral("Keep")}));
    EXPECT_EQ(tk::ListSelectedIndex(ids::PlaylistSelector), 0);
    EXPECT_EQ(ShownPlaylistId(), 0);
    EXPECT_EQ(RowPaths().size(), 5);
}
