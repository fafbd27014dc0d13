// M3U files: export, import, and lists written by other players.
#include "audio_fixtures.h"
#include "heard_news.h"
#include "library_test_fixture.h"
#include "progress_watcher.h"

#include "library/statements.h"
#include "playlists/m3u_transfer.h"
#include "playlists/playlist_store.h"
#include "scripted_dialogs.h"
#include "toolkit/controls.h"
#include "toolkit/windows.h"
#include "ui/shell/ids.h"
#include "ui/library/library_view.h"
#include "ui/library/m3u_files.h"
#include "ui/library/playlist_commands.h"

#include <QDir>
#include <QFile>

namespace {

// Selector entry for the whole library; in these tests it comes first in SelectorEntries, ahead of
// the playlists.
const QString kAll = QString::fromLatin1(ids::kAllMusic);

// A file that cannot be opened gives a marker text instead of an empty array, so a comparison can
// tell a list that was not written from one that is empty.
QByteArray ReadAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Adds a library row without creating a file on disk. ASSERT_TRUE leaves just this helper on
// failure, so the calling test is marked failed but still runs on.
void Store(const QString &path, const QString &artist, const QString &title) {
    TrackEntry entry;
    entry.path = path;
    entry.artist = artist;
    entry.title = title;
    ASSERT_TRUE(UpsertTrack(entry, 0));
}

}  // namespace

// Runs the two M3U commands through the selector and scripted dialogs. The answers must be queued
// before the command starts, because it asks for them while it runs.
class M3uFilesTest : public LibraryTest {
protected:
    // Refreshes the selector first, since a playlist made straight in the store is not in it yet,
    // then picks the entry by its position. A name that is not listed gives indexOf -1, which
    // leaves nothing selected.
    void Export(const QString &entry, const QString &file, const QString &message = QStringLiteral("Playlist exportée")) {
        RefreshPlaylistSelector();
        const QStringList entries = SelectorEntries();
        tk::ListSelect(ids::PlaylistSelector, int(entries.indexOf(entry)));
        test::DialogScript script;
        // The dialog must suggest the entry's own name, so exporting Mix proposes Mix.m3u whatever
        // path the script then answers with.
        script.saveFile(QStringLiteral("Exporter playlist M3U"), entry + QStringLiteral(".m3u"), file);
        script.message(QStringLiteral("Export"), message);
        ExportM3uCommand();
        // The first box seen is the save dialog, whose items carry the file filter as a label and
        // a pattern joined by a bar.
        EXPECT_EQ(script.responder().seen.front().items, QStringList{QStringLiteral("M3U (*.m3u)|*.m3u")});
    }
    // Gives what the import told once the list showed its tracks.
    QStringList Import(const QString &file) {
        // Has to exist before the command runs, or the announcement made during the import would
        // be missed.
        HeardNews news;
        test::DialogScript script;
        script.openFile(QStringLiteral("Importer playlist"), file);
        ImportM3uCommand();
        return news.told();
    }
};

TEST_F(M3uFilesTest, ExportedPlaylistComesBackByteForByte) {
    Store(QStringLiteral("/m/l'été.mp3"), QStringLiteral("Zaz"), QStringLiteral("L'été"));
    Store(QStringLiteral("/m/intro.ogg"), QString(), QStringLiteral("Intro"));
    ASSERT_TRUE(CreatePlaylist(QStringLiteral("Mix")));
    const int id = FindPlaylistId(QStringLiteral("Mix"));
    // The first path is added twice: a playlist may hold a track more than once, and both the
    // exported text and the later count of 3 depend on the duplicate keeping its place.
    for (const char *path : {"/m/l'été.mp3", "/m/intro.ogg", "/m/l'été.mp3"})
        AddTrackToPlaylist(QString::fromUtf8(path), id);

    const QString first = musicFile(QStringLiteral("Mix.m3u"));
    Export(QStringLiteral("Mix"), first);
    // One header line, then two lines per entry, each ended by CR LF, in UTF-8 (é is C3 A9). An
    // empty artist keeps its separator, so the second entry reads "#EXTINF:0, - Intro".
    const QByteArray expected = "#EXTM3U\r\n"
                                "#EXTINF:0,Zaz - L'\xC3\xA9t\xC3\xA9\r\n/m/l'\xC3\xA9t\xC3\xA9.mp3\r\n"
                                "#EXTINF:0, - Intro\r\n/m/intro.ogg\r\n"
                                "#EXTINF:0,Zaz - L'\xC3\xA9t\xC3\xA9\r\n/m/l'\xC3\xA9t\xC3\xA9.mp3\r\n";
    EXPECT_EQ(ReadAll(first), expected);

    // Imported under the file's name, then exported again: the same bytes.
    ASSERT_TRUE(QDir().mkpath(musicFile(QStringLiteral("in"))));
    // The file name without its extension becomes the playlist's name. The subfolder keeps this
    // copy apart from the second export, which writes another Copie.m3u one level up.
    const QString copy = musicFile(QStringLiteral("in/Copie.m3u"));
    ASSERT_TRUE(QFile::copy(first, copy));
    ProgressWatcher progress;
    // The library holds every path, though no file is there: all are taken.
    EXPECT_EQ(Import(copy), QStringList{QStringLiteral("3 morceaux importés")});
    // The total counts paths alone: the seven lines of the file hold one header, three EXTINF
    // lines and three paths, hence 3.
    EXPECT_EQ(progress.counts.front(), QStringLiteral("1 / 3"));
    EXPECT_EQ(progress.counts.back(), QStringLiteral("3 / 3"));
    // Copie was created after Mix but is listed before it: the selector sorts playlists by name.
    EXPECT_EQ(SelectorEntries(), (QStringList{kAll, QStringLiteral("Copie"), QStringLiteral("Mix")}));
    // 0 stands for the whole library, so importing a list does not leave the view on the new
    // playlist.
    EXPECT_EQ(ShownPlaylistId(), 0);
    const QString second = musicFile(QStringLiteral("Copie.m3u"));
    Export(QStringLiteral("Copie"), second);
    EXPECT_EQ(ReadAll(second), expected);
    // Paths already in the library are not touched.
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM tracks")), QStringList{QStringLiteral("2")});

    // A second import adds every entry once more.
    Import(copy);
    // The second import reuses the playlist of that name and appends to it: 3 rows from the first
    // import and 3 from the second make 6.
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM playlist_tracks WHERE playlist_id=%1")
                        .arg(FindPlaylistId(QStringLiteral("Copie")))),
              QStringList{QStringLiteral("6")});
}

TEST_F(M3uFilesTest, ListFromAnotherPlayer) {
    ASSERT_TRUE(QDir().mkpath(musicFile(QStringLiteral("Listes/Chansons"))));
    // The tags are given as title, artist, album. The album Plage appears nowhere in the list, so
    // finding it in the library proves that the import read the file itself.
    ASSERT_TRUE(fixtures::MakeTone(musicFile(QStringLiteral("Listes/Chansons/Été.mp3")), {"Soleil", "Zoé", "Plage"}));
    ASSERT_TRUE(fixtures::MakeTone(musicFile(QStringLiteral("Listes/b.ogg")), {"Bee", "Ann", ""}));
    // Windows-style list: Latin-1 bytes, relative paths with backslashes, real lengths.
    const QByteArray list = "#EXTM3U\r\n"
                            "#EXTINF:123,Zo\xE9 - Soleil\r\n"
                            "Chansons\\\xC9t\xE9.mp3\r\n"
                            "#EXTINF:5,Ann - Bee\r\n"
                            "  b.ogg  \r\n"
                            "\r\n"
                            "/nowhere/absent.mp3\r\n";
    // The apostrophe in the file name ends up in the playlist's name, so creating the playlist and
    // looking it up must both cope with a quote.
    const QString file = musicFile(QStringLiteral("Listes/Vacances d'été.m3u"));
    ASSERT_TRUE(fixtures::WriteFile(file, list));
    ProgressWatcher progress;
    // The entry without a file would be a blank row: it is passed over, and counted.
    EXPECT_EQ(Import(file), QStringList{QStringLiteral("2 morceaux importés, 1 fichier introuvable")});
    // Relative entries are resolved against the folder of the list. "Chansons\Été.mp3" in Latin-1
    // must become Listes/Chansons/Été.mp3, with the backslash turned into a slash and the bytes C9
    // and E9 read as É and é.
    const QString song = musicFile(QStringLiteral("Listes/Chansons/Été.mp3"));
    const QString bee = musicFile(QStringLiteral("Listes/b.ogg"));
    // Columns are joined by bars, so b.ogg, which has no album, shows two bars in a row before the
    // 1 that says a modification time was stored.
    EXPECT_EQ(Query(QStringLiteral("SELECT path, artist, title, album, modified>0 FROM tracks ORDER BY artist")),
              (QStringList{bee + QStringLiteral("|Ann|Bee||1"), song + QStringLiteral("|Zoé|Soleil|Plage|1")}));
    const int id = FindPlaylistId(QStringLiteral("Vacances d'été"));
    ASSERT_GE(id, 1);
    // Ordering by rowid gives the order of insertion, which must be that of the list: Zoé's song
    // first, though Ann comes first by artist.
    EXPECT_EQ(Query(QStringLiteral("SELECT track_path FROM playlist_tracks WHERE playlist_id=%1 ORDER BY rowid").arg(id)),
              (QStringList{song, bee}));
    // The missing file counts in the total of 3 and is named as the last one handled; the blank
    // line does not count.
    EXPECT_EQ(progress.counts.front(), QStringLiteral("1 / 3"));
    EXPECT_EQ(progress.counts.back(), QStringLiteral("3 / 3"));
    EXPECT_EQ(progress.files.back(), QStringLiteral("absent.mp3"));
}

// If the three mark bytes stayed on the first line, they would become part of the path, no file
// would match and the library would remain empty.
TEST_F(M3uFilesTest, ByteOrderMarkIsNotAPath) {
    ASSERT_TRUE(fixtures::MakeTone(musicFile(QStringLiteral("a.mp3")), {"A", "B", "C"}));
    const QString file = musicFile(QStringLiteral("Marked.m3u"));
    ASSERT_TRUE(fixtures::WriteFile(file, "\xEF\xBB\xBF" "a.mp3\r\n"));
    Import(file);
    EXPECT_EQ(Query(QStringLiteral("SELECT path, title FROM tracks")),
              QStringList{musicFile(QStringLiteral("a.mp3")) + QStringLiteral("|A")});
}

TEST_F(M3uFilesTest, WholeLibraryExportAndImport) {
    // Stored in the reverse of the order expected in the export, so a list that merely followed
    // insertion would fail the comparison.
    Store(QStringLiteral("/m/b.mp3"), QStringLiteral("Bob"), QStringLiteral("One"));
    Store(QStringLiteral("/m/a.mp3"), QStringLiteral("Al"), QStringLiteral("Two"));
    const QString file = musicFile(QStringLiteral("Toutes les musiques.m3u"));
    Export(kAll, file);
    EXPECT_EQ(ReadAll(file), QByteArray("#EXTM3U\r\n#EXTINF:0,Al - Two\r\n/m/a.mp3\r\n"
                                        "#EXTINF:0,Bob - One\r\n/m/b.mp3\r\n"));

    ASSERT_TRUE(fixtures::MakeTone(musicFile(QStringLiteral("new.mp3")), {"New", "Cy", ""}));
    const QString added = musicFile(QStringLiteral("new.mp3"));
    // Four entries, two outcomes: a.mp3 is known to the library and `added` exists on disk, so 2
    // are imported; /m/new.mp3 and /m/gone.mp3 are neither, so 2 are missing. Sharing the name
    // new.mp3 with a real file elsewhere does not help.
    ASSERT_TRUE(fixtures::WriteFile(file, "#EXTM3U\r\n/m/a.mp3\r\n/m/new.mp3\r\n" + added.toUtf8() +
                                              "\r\n/m/gone.mp3\r\n"));
    ProgressWatcher progress;
    EXPECT_EQ(Import(file), QStringList{QStringLiteral("2 morceaux importés, 2 fichiers introuvables")});
    // A list named after the whole library goes into the library itself and creates no playlist.
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM playlists")), QStringList{QStringLiteral("0")});
    // b.mp3 is absent from the list but stays: an import adds tracks and removes none.
    EXPECT_EQ(Query(QStringLiteral("SELECT path FROM tracks ORDER BY path")),
              (QStringList{QStringLiteral("/m/a.mp3"), QStringLiteral("/m/b.mp3"), added}));
    EXPECT_EQ(progress.counts, QStringList{QStringLiteral("0 / 0 morceaux")});
    EXPECT_EQ(progress.files, QStringList{QStringLiteral("Préparation...")});
}

TEST_F(M3uFilesTest, ExportFailures) {
    ASSERT_TRUE(CreatePlaylist(QStringLiteral("Ghost")));
    RefreshPlaylistSelector();
    tk::ListSelect(ids::PlaylistSelector, 1);
    // Deletes the rows behind the selector's back, so entry 1 goes on naming a playlist the store
    // no longer has.
    DeletePlaylistRows(FindPlaylistId(QStringLiteral("Ghost")));
    {
        // The selector still names a playlist that is gone.
        test::DialogScript script;
        script.saveFile(QStringLiteral("Exporter playlist M3U"), QStringLiteral("Ghost.m3u"),
                        musicFile(QStringLiteral("Ghost.m3u")));
        script.message(QStringLiteral("Export"), QStringLiteral("Playlist introuvable"));
        ExportM3uCommand();
    }
    // This failure still leaves a file behind, holding just the header line.
    EXPECT_EQ(ReadAll(musicFile(QStringLiteral("Ghost.m3u"))), QByteArray("#EXTM3U\r\n"));
    {
        // The parent folders do not exist, so the file cannot be created. ExportM3u gets its path
        // directly, hence no save dialog in the script.
        test::DialogScript script;
        script.message(QStringLiteral("Export"), QStringLiteral("Impossible de créer le fichier"));
        ExportM3u(kAll, musicFile(QStringLiteral("no/folder/x.m3u")));
    }
    {
        // An empty script: with nothing selected, the command must return without opening a box.
        test::DialogScript script;
        tk::ListSelect(ids::PlaylistSelector, -1);
        ExportM3uCommand();
    }
}

TEST_F(M3uFilesTest, UnreadableListIsReported) {
    // A list that cannot be opened counts as 0 entries, not as a negative error value.
    EXPECT_EQ(CountM3uEntries(musicFile(QStringLiteral("missing.m3u"))), 0);
    test::DialogScript script;
    script.openFile(QStringLiteral("Importer playlist"), musicFile(QStringLiteral("missing.m3u")));
    script.message(QStringLiteral("Import"), QStringLiteral("Impossible d'ouvrir le fichier"));
    ImportM3uCommand();
    // The failure must come before anything is created: no playlist named "missing", and no
    // progress window left on screen.
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM playlists")), QStringList{QStringLiteral("0")});
    EXPECT_FALSE(tk::IsWindowOpen(ids::ImportProgressWindow));
}
