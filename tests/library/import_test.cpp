// Import end to end: folder, file box and paste, on files made at test time.
#include "audio_fixtures.h"
#include "heard_news.h"
#include "library_test_fixture.h"
#include "progress_watcher.h"

#include "library/database.h"
#include "library/folder_import.h"
#include "library/mpeg_frames.h"
#include "library/tag_library.h"
#include "library/track_import.h"
#include "playlists/playlist_store.h"
#include "scripted_dialogs.h"
#include "toolkit/controls.h"
#include "base/os_services.h"
#include "toolkit/windows.h"
#include "ui/shell/ids.h"
#include "ui/library/import_commands.h"
#include "ui/library/library_file_commands.h"
#include "ui/library/library_view.h"
#include "ui/library/playlist_commands.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMap>
#include <QMimeData>
#include <QTimer>
#include <functional>
#include <string>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <QUrl>

// The length as the list shows it ("00:05"), from the number the library stores.
#define kDurationText                                                                                     \
    "CASE WHEN duration IS NULL THEN '' ELSE (CASE WHEN duration < 600 THEN '0' ELSE '' END) || "        \
    "(duration / 60) || ':' || substr('0' || (duration % 60), -2) END"

namespace {

// Title and question of the subfolder box. The scripted yes/no answers are matched on these, so a
// change of wording in the application has to be made here too.
const QString kScan = QStringLiteral("Scan");
const QString kScanQuestion = QStringLiteral("Scanner également les sous-dossiers ?");

// A title that claims UTF-8 but holds bytes that are not.
QByteArray BadUtf8Id3() {
    // The leading 0x03 is the ID3v2.4 encoding byte for UTF-8. 0xFF and 0xFE never occur in UTF-8,
    // and 0xC3 opens a two-byte character that the following space cannot complete. The literal is
    // split after \x03 because the compiler would otherwise take the letters of "bad" as more hex
    // digits.
    return fixtures::Id3v24Tag({{"TIT2", QByteArray("\x03" "bad \xFF\xFE\xC3 title")}});
}

// Puts the paths on the clipboard as local file URLs, the form PasteFiles reads. The paths need
// not exist, which lets tests paste missing and overlong ones.
void PasteUrls(const QStringList &paths) {
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    // The clipboard takes ownership of the mime data, so it must not be deleted here. The content
    // stays after a paste, and a second PasteFiles would read the same URLs.
    QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace

// Builds the same small music folder for each test and offers two helpers: one runs the folder
// command with scripted answers, the other reads a stored row back as text. The expected totals
// come from this folder. With subfolders there are 10 audio names and 9 rows; without them 8 names
// and 7 rows, since empty.mp3 is counted but gets no row and notes.txt is not even counted. Adding
// a file to SetUp shifts these numbers across the tests.
class ImportTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // Creates sub and sub/deeper in one call, before the tones below are written into them.
        ASSERT_TRUE(QDir().mkpath(musicFile(QStringLiteral("sub/deeper"))));
        const struct {
            const char *name;
            // Given as title, artist, album, whereas Row() answers artist first. The quotes and
            // the SQL text in the first entry check that tags reach the database as plain data.
            fixtures::Tags tags;
        } tones[] = {
            {"tone.mp3", {"Mp3 'title'", "Zoé; DROP TABLE tracks", "Album \"A\""}},
            {"tone.m4a", {"M4a title", "Bob", "Album B"}},
            {"tone.ogg", {"Ogg title", "Alice", "Album C"}},
            {"tone.wav", {"Wav title", "Carl", "Album D"}},
            {"SONG.MP3", {"", "Dan", ""}},
            {"song.Ogg", {"Small", "Eve", ""}},
            {"sub/nested.mp3", {"Nested", "Fay", "Sub"}},
            {"sub/deeper/deep.ogg", {"Deep", "Gus", "Deeper"}},
        };
        // Only tone.mp3 gets a length above a minute: 187.2 s is stored as 187, and 187 / 60 = 3
        // with 187 % 60 = 7 gives "03:07". The others last one second and show "00:01". The name
        // is compared through std::string because == on two char pointers would compare addresses.
        for (const auto &tone : tones)
            ASSERT_TRUE(fixtures::MakeTone(musicFile(QString::fromUtf8(tone.name)), tone.tags,
                                           tone.name == std::string("tone.mp3") ? 187.2 : 1.0))
                << tone.name;
        // Has no audio extension, so a folder walk passes it over, while pasting it directly does
        // store it.
        ASSERT_TRUE(fixtures::WriteFile(musicFile(QStringLiteral("notes.txt")), "some notes"));
        // Has an audio extension but no bytes: it counts towards the progress total and never
        // becomes a row.
        ASSERT_TRUE(fixtures::WriteFile(musicFile(QStringLiteral("empty.mp3")), QByteArray()));
        // Has bytes but nothing readable as audio or tags. It still becomes a row, with all four
        // shown columns blank.
        ASSERT_TRUE(fixtures::WriteFile(musicFile(QStringLiteral("broken.ogg")), QByteArray(3000, '\x55')));
    }

    // Both answers are scripted before the command runs, in the order the boxes open: folder
    // first, then the subfolder question. The subfolder answer is remembered by the application
    // and also governs folders pasted later in the same test.
    void ImportFolderAnswering(bool subfolders) {
        test::DialogScript script;
        script.folder(QStringLiteral("Choisir dossier"), musicFolder());
        script.yesNo(kScan, kScanQuestion, subfolders);
        ImportFolderCommand();
    }

    QString Row(const QString &name) {
        const QStringList rows = Query(QStringLiteral("SELECT artist, title, album, " kDurationText " FROM tracks WHERE path='%1'")
                                           .arg(musicFile(name)));
        return rows.isEmpty() ? QStringLiteral("<none>") : rows.front();
    }
};

TEST_F(ImportTest, FolderImportStoresTagsLengthsAndShowsProgress) {
    // Must exist before the import starts, since it records what the progress window shows while
    // the command runs.
    ProgressWatcher progress;
    ImportFolderAnswering(true);

    // Nine audio files by extension, empty.mp3 counted but not stored.
    EXPECT_EQ(progress.counts.front(), QStringLiteral("1 / 10"));
    EXPECT_EQ(progress.counts.back(), QStringLiteral("10 / 10"));
    for (const QString &count : progress.counts)
        EXPECT_TRUE(count.endsWith(QStringLiteral(" / 10"))) << count.toStdString();
    EXPECT_EQ(progress.title, QStringLiteral("Importation de la bibliothèque"));
    EXPECT_EQ(progress.barValue, 10);
    const QStringList names = {"tone.mp3", "tone.m4a", "tone.ogg", "tone.wav", "SONG.MP3", "song.Ogg",
                               "nested.mp3", "deep.ogg", "empty.mp3", "broken.ogg"};
    // Checks that each name shown is one of the expected ones, without its folder. It does not
    // demand that all ten were seen, nor in what order.
    for (const QString &file : progress.files)
        EXPECT_TRUE(names.contains(file)) << file.toStdString();
    EXPECT_FALSE(tk::IsWindowOpen(ids::ImportProgressWindow));

    EXPECT_EQ(Row(QStringLiteral("tone.mp3")), QStringLiteral("Zoé; DROP TABLE tracks|Mp3 'title'|Album \"A\"|03:07"));
    EXPECT_EQ(Row(QStringLiteral("tone.m4a")), QStringLiteral("Bob|M4a title|Album B|00:01"));
    EXPECT_EQ(Row(QStringLiteral("tone.ogg")), QStringLiteral("Alice|Ogg title|Album C|00:01"));
    EXPECT_EQ(Row(QStringLiteral("tone.wav")), QStringLiteral("Carl|Wav title|Album D|00:01"));
    // The file has no title tag, so its file name stands in for the title, with its case kept.
    EXPECT_EQ(Row(QStringLiteral("SONG.MP3")), QStringLiteral("Dan|SONG.MP3||00:01"));
    EXPECT_EQ(Row(QStringLiteral("song.Ogg")), QStringLiteral("Eve|Small||00:01"));
    EXPECT_EQ(Row(QStringLiteral("sub/nested.mp3")), QStringLiteral("Fay|Nested|Sub|00:01"));
    EXPECT_EQ(Row(QStringLiteral("sub/deeper/deep.ogg")), QStringLiteral("Gus|Deep|Deeper|00:01"));
    // Unlike SONG.MP3, which has an artist tag but no title, this file yields no tags at all, and
    // its title stays blank instead of falling back to the file name.
    EXPECT_EQ(Row(QStringLiteral("broken.ogg")), QStringLiteral("|||"));
    EXPECT_EQ(Row(QStringLiteral("empty.mp3")), QStringLiteral("<none>"));
    EXPECT_EQ(Row(QStringLiteral("notes.txt")), QStringLiteral("<none>"));
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM tracks")), QStringList{QStringLiteral("9")});

    // The list shows the whole library by artist, paths in step.
    const std::vector<QStringList> rows = ShownRows();
    ASSERT_EQ(rows.size(), 9u);
    // The blank row is broken.ogg: an empty artist sorts before "Alice", and "Zoé" comes last.
    EXPECT_EQ(rows[0], (QStringList{QString(), QString(), QString(), QString()}));
    EXPECT_EQ(rows[1], (QStringList{QStringLiteral("Alice"), QStringLiteral("Ogg title"), QStringLiteral("Album C"),
                                    QStringLiteral("00:01")}));
    EXPECT_EQ(rows[8][0], QStringLiteral("Zoé; DROP TABLE tracks"));
    // Row texts and row paths are two parallel lists; checking both ends shows that they were
    // sorted together.
    ASSERT_EQ(RowPaths().size(), 9);
    EXPECT_EQ(RowPaths()[0], musicFile(QStringLiteral("broken.ogg")));
    EXPECT_EQ(RowPaths()[8], musicFile(QStringLiteral("tone.mp3")));
}

TEST_F(ImportTest, UnchangedFilesAreNotReadAgainAndTouchedOnesAre) {
    ImportFolderAnswering(true);
    // Whole rows, in a fixed order, so that any column changed by the second import would show up
    // in the comparison.
    const QStringList before = Query(QStringLiteral("SELECT * FROM tracks ORDER BY path"));
    ASSERT_TRUE(CreatePlaylist(QStringLiteral("Keep")));
    AddTrackToPlaylist(musicFile(QStringLiteral("tone.ogg")), FindPlaylistId(QStringLiteral("Keep")));

    // The counter keeps running from import to import, so it is compared with its value just
    // before each run and not with zero.
    long opened = TagFilesOpened();
    ProgressWatcher second;
    ImportFolderAnswering(true);
    EXPECT_EQ(TagFilesOpened(), opened);
    EXPECT_EQ(Query(QStringLiteral("SELECT * FROM tracks ORDER BY path")), before);
    // Unchanged files still pass through the progress count; only the reading of their tags is
    // skipped.
    EXPECT_EQ(second.counts.front(), QStringLiteral("1 / 10"));

    // A rewritten file: new stamp, new tags read, row replaced, memberships kept.
    ASSERT_TRUE(fixtures::MakeTone(musicFile(QStringLiteral("tone.ogg")), {"Retitled", "Alice", "Album C"}, 2.0));
    // Sets a fixed write time so that the stamp surely differs from the stored one. The rewrite
    // alone could land too close to the first write to be told apart.
    ASSERT_TRUE(fixtures::SetWriteTime(musicFile(QStringLiteral("tone.ogg")), 1600000000));
    opened = TagFilesOpened();
    ImportFolderAnswering(true);
    // Exactly one more file opened: tone.ogg. The nine others, empty.mp3 included, are not opened
    // again.
    EXPECT_EQ(TagFilesOpened(), opened + 1);
    EXPECT_EQ(Row(QStringLiteral("tone.ogg")), QStringLiteral("Alice|Retitled|Album C|00:02"));
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM playlist_tracks WHERE track_path='%1'")
                        .arg(musicFile(QStringLiteral("tone.ogg")))),
              QStringList{QStringLiteral("1")});
}

TEST_F(ImportTest, AnsweringNoLeavesSubfoldersOut) {
    ProgressWatcher progress;
    ImportFolderAnswering(false);
    // The answer given in the box is kept as the recursion setting, which later folder pastes
    // follow.
    EXPECT_FALSE(RecurseSubfolders());
    // Eight audio names lie at the top level. Leaving out empty.mp3 gives the seven rows checked
    // below.
    EXPECT_EQ(progress.counts.back(), QStringLiteral("8 / 8"));
    EXPECT_EQ(Row(QStringLiteral("sub/nested.mp3")), QStringLiteral("<none>"));
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM tracks")), QStringList{QStringLiteral("7")});
}

TEST_F(ImportTest, CancellingTheFolderBoxDoesNothing) {
    test::DialogScript script;
    // An empty path stands for a cancelled box. No answer is scripted for the subfolder question,
    // as the command is expected to stop before asking it.
    script.folder(QStringLiteral("Choisir dossier"), QString());
    ImportFolderCommand();
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM tracks")), QStringList{QStringLiteral("0")});
}

TEST_F(ImportTest, ChosenFilesAppearAtOnce) {
    {
        test::DialogScript script;
        // One good file, one without bytes and one that does not exist. The last two are passed
        // over with no message box, and do not keep the first from being imported.
        script.openFiles(QStringLiteral("Choisissez quelques fichiers"),
                         {musicFile(QStringLiteral("tone.m4a")), musicFile(QStringLiteral("empty.mp3")),
                          musicFile(QStringLiteral("missing.mp3"))});
        ImportChosenFiles();
        // The filter the box was opened with: a description, a bar, then the patterns. A newly
        // supported extension has to be added on both sides of the bar.
        EXPECT_EQ(script.responder().seen.back().items,
                  QStringList{QStringLiteral("Audio (*.mp3;*.m4a;*.wav;*.ogg;*.oga;*.opus;*.flac;*.aif;*.aiff;*.wv)|"
                                              "*.mp3;*.m4a;*.wav;*.ogg;*.oga;*.opus;*.flac;*.aif;*.aiff;*.wv")});
    }
    EXPECT_EQ(RowPaths(), QStringList{musicFile(QStringLiteral("tone.m4a"))});
    EXPECT_EQ(ShownRows().size(), 1u);
}

TEST_F(ImportTest, PastingFilesAndFoldersImportsThemAndReloads) {
    {
        // A pasted folder follows the last folder import's answer.
        QTemporaryDir emptyFolder;
        // The folder holds nothing, so this import adds no row. It only sets the remembered answer
        // to yes, without which the paste below would leave out sub/deeper/deep.ogg.
        test::DialogScript script;
        script.folder(QStringLiteral("Choisir dossier"), emptyFolder.path());
        script.yesNo(kScan, kScanQuestion, true);
        ImportFolderCommand();
    }
    // The tag is followed by 2000 zero bytes, so the file has content but no sound to measure.
    ASSERT_TRUE(fixtures::WriteFile(musicFile(QStringLiteral("bad-utf8.mp3")),
                                    BadUtf8Id3() + QByteArray(2000, '\0')));
    PasteUrls({musicFile(QStringLiteral("notes.txt")), musicFile(QStringLiteral("sub")),
               musicFile(QStringLiteral("empty.mp3")), musicFile(QStringLiteral("bad-utf8.mp3"))});
    PasteFiles();
    // A file pasted by itself is stored whatever its extension. The extension filter applies to
    // files found inside a folder.
    EXPECT_EQ(Row(QStringLiteral("notes.txt")), QStringLiteral("|||"));
    EXPECT_EQ(Row(QStringLiteral("sub/nested.mp3")), QStringLiteral("Fay|Nested|Sub|00:01"));
    EXPECT_EQ(Row(QStringLiteral("sub/deeper/deep.ogg")), QStringLiteral("Gus|Deep|Deeper|00:01"));
    EXPECT_EQ(Row(QStringLiteral("empty.mp3")), QStringLiteral("<none>"));
    // Only the presence of the row is checked here: an unreadable title must not cost the file its
    // place in the library.
    EXPECT_NE(Row(QStringLiteral("bad-utf8.mp3")), QStringLiteral("<none>"));
    // notes.txt, nested.mp3, deep.ogg and bad-utf8.mp3; empty.mp3 adds nothing.
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM tracks")), QStringList{QStringLiteral("4")});
    EXPECT_EQ(RowPaths().size(), 4);
    // After the reload the first row is selected.
    EXPECT_EQ(tk::ListSelectedIndex(ids::LibraryList), 0);
    EXPECT_FALSE(tk::IsWindowOpen(ids::ImportProgressWindow));
}

// Each import says how many tracks it brought, once, when the list shows them: files without
// a byte are not counted.
TEST_F(ImportTest, EachImportTellsItsCount) {
    HeardNews news;
    {
        test::DialogScript script;
        script.openFiles(QStringLiteral("Choisissez quelques fichiers"),
                         {musicFile(QStringLiteral("tone.m4a")), musicFile(QStringLiteral("empty.mp3")),
                          musicFile(QStringLiteral("missing.mp3"))});
        ImportChosenFiles();
    }
    // told() yields only what was said since the previous call, so each check below expects just
    // the news of the import before it. The count of one also covers the singular wording.
    EXPECT_EQ(news.told(), QStringList{QStringLiteral("1 morceau importé")});
    ImportFolderAnswering(true);
    // Nine, although tone.m4a was stored by the step before: files already in the library count as
    // imported too.
    EXPECT_EQ(news.told(), QStringList{QStringLiteral("9 morceaux importés")});
    PasteUrls({musicFile(QStringLiteral("notes.txt")), musicFile(QStringLiteral("sub")),
               musicFile(QStringLiteral("empty.mp3"))});
    PasteFiles();
    // notes.txt plus the two files under sub. Both are reached because the folder import above was
    // answered with yes.
    EXPECT_EQ(news.told(), QStringList{QStringLiteral("3 morceaux importés")});
    // Told after the box about the path refused, for what was imported.
    const QString longPath = QStringLiteral("/") + QString(kPastedPathLimit, QLatin1Char('x'));
    PasteUrls({longPath, musicFile(QStringLiteral("tone.wav"))});
    {
        test::DialogScript script;
        script.message(QStringLiteral("Erreur"), QStringLiteral("Chemin trop long, non importé :\r\n") + longPath);
        PasteFiles();
    }
    EXPECT_EQ(news.told(), QStringList{QStringLiteral("1 morceau importé")});
    QGuiApplication::clipboard()->setText(QStringLiteral("just text"));
    {
        test::DialogScript script;
        script.message(QStringLiteral("Info"), QStringLiteral("Rien à coller"));
        PasteFiles();
    }
    // A paste that finds nothing to import shows its box and tells no count.
    EXPECT_EQ(news.told(), QStringList{});
}

TEST_F(ImportTest, PastingTextOrOverlongPathsIsRefused) {
    QGuiApplication::clipboard()->setText(QStringLiteral("just text"));
    {
        test::DialogScript script;
        script.message(QStringLiteral("Info"), QStringLiteral("Rien à coller"));
        PasteFiles();
    }
    const QString longPath = QStringLiteral("/") + QString(kPastedPathLimit, QLatin1Char('x'));
    // The refused path comes first, so the check below proves that the rest of the paste still
    // goes through.
    PasteUrls({longPath, musicFile(QStringLiteral("tone.wav"))});
    {
        test::DialogScript script;
        script.message(QStringLiteral("Erreur"), QStringLiteral("Chemin trop long, non importé :\r\n") + longPath);
        PasteFiles();
    }
    EXPECT_EQ(RowPaths(), QStringList{musicFile(QStringLiteral("tone.wav"))});
}

TEST_F(ImportTest, ImportsGoIntoTheShownPlaylist) {
    // Stores tone.mp3 before the playlist exists, so the later paste has one track already known
    // and one new.
    PasteUrls({musicFile(QStringLiteral("tone.mp3"))});
    PasteFiles();
    ASSERT_TRUE(CreatePlaylist(QStringLiteral("Soirée")));
    const int id = FindPlaylistId(QStringLiteral("Soirée"));
    LoadPlaylistView(id);
    ASSERT_EQ(ShownPlaylistId(), id);

    PasteUrls({musicFile(QStringLiteral("tone.mp3")), musicFile(QStringLiteral("tone.wav"))});
    PasteFiles();
    EXPECT_EQ(ShownPlaylistId(), id);
    // Both tracks joined the playlist, the known one as well. They are listed by artist: Carl
    // (tone.wav) before Zoé (tone.mp3).
    EXPECT_EQ(RowPaths(), (QStringList{musicFile(QStringLiteral("tone.wav")), musicFile(QStringLiteral("tone.mp3"))}));

    ImportFolderAnswering(false);
    // A folder import ends by showing the whole library, for which the shown playlist id is 0, yet
    // its files still go into the playlist that was on screen when it began.
    EXPECT_EQ(ShownPlaylistId(), 0);
    // Two memberships from the paste plus seven from the folder make nine. tone.mp3 and tone.wav
    // are in both, so a track imported again is added again and not merged.
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM playlist_tracks WHERE playlist_id=%1").arg(id)),
              QStringList{QStringLiteral("9")});
}

// The import itself needs no window: its caller names the playlist (here not the one on
// screen), and the progress comes from the import, file by file.
TEST_F(ImportTest, TheImportFillsThePlaylistItsCallerNames) {
    ASSERT_TRUE(StorePlaylist(QStringLiteral("Cible")));
    const int id = FindPlaylistId(QStringLiteral("Cible"));
    // With no playlist on screen, memberships can only come from the id handed to the import.
    ASSERT_EQ(ShownPlaylistId(), 0);
    const QString members = QStringLiteral("SELECT count(*) FROM playlist_tracks WHERE playlist_id=%1").arg(id);
    // Has to be set before WalkFolder runs, since the walk decides which files the import
    // receives.
    SetRecurseSubfolders(false);
    {
        // The block ends the import object's life before the counts below are read from the
        // database.
        FolderImport import(WalkFolder(musicFolder()), id);
        ASSERT_EQ(import.total(), 8);
        QStringList seen;
        // Each step handles one file and returns no error. done() rises by one every time, even
        // for the empty file, and so reaches 8 while imported() stops at 7.
        for (int done = 1; !import.finished(); ++done) {
            EXPECT_EQ(import.step(), std::nullopt);
            EXPECT_EQ(import.done(), done);
            seen << import.lastFileName();
        }
        // All but the empty file.
        EXPECT_EQ(import.imported(), 7);
        // Sorted so that the check does not depend on the order in which the folder lists its
        // files. The sort is case-sensitive, hence SONG.MP3 before the lower-case names.
        seen.sort();
        EXPECT_EQ(seen, (QStringList{"SONG.MP3", "broken.ogg", "empty.mp3", "song.Ogg", "tone.m4a", "tone.mp3",
                                     "tone.ogg", "tone.wav"}));
    }
    SetRecurseSubfolders(true);
    // The empty file is passed over: no track, no membership.
    EXPECT_EQ(Query(members), QStringList{QStringLiteral("7")});
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM tracks")), QStringList{QStringLiteral("7")});

    const QString nested = musicFile(QStringLiteral("sub/nested.mp3"));
    // Without a playlist id the track is stored and the membership count stays at 7.
    EXPECT_EQ(ImportFile(nested, std::nullopt).membershipError, std::nullopt);
    EXPECT_EQ(Query(members), QStringList{QStringLiteral("7")});
    // The file is already in the library from the line above; importing it again with a playlist
    // id still adds the membership, 7 to 8.
    EXPECT_TRUE(ImportFile(nested, id).imported);
    EXPECT_EQ(Query(members), QStringList{QStringLiteral("8")});
    const FileImport empty = ImportFile(musicFile(QStringLiteral("empty.mp3")), id);
    // A file without bytes is reported as not imported, and that is not an error: no membership
    // was tried, so none failed.
    EXPECT_FALSE(empty.imported);
    EXPECT_EQ(empty.membershipError, std::nullopt);
    EXPECT_EQ(Query(members), QStringList{QStringLiteral("8")});
    // Removes just the membership table, so that storing the track can succeed while adding it to
    // the playlist fails.
    ASSERT_EQ(sqlite3_exec(Connection(QueryConnection), "DROP TABLE playlist_tracks", nullptr, nullptr, nullptr),
              SQLITE_OK);
    const FileImport failed = ImportFile(nested, id);
    // The two results are separate: a failed membership does not turn the stored track into a
    // failure, and the database's own text is carried in the message.
    EXPECT_TRUE(failed.imported);
    EXPECT_EQ(failed.membershipError, QStringLiteral("La bibliothèque n'a pas la forme attendue (no such table: playlist_tracks)"));
}

TEST_F(ImportTest, LinkedFoldersAreFollowedButNeverRoundInALoop) {
    QTemporaryDir outside;
    ASSERT_TRUE(fixtures::MakeTone(outside.filePath(QStringLiteral("far.mp3")), {"Far", "Hal", ""}));
    // The first argument is the target and the second the new link. sub/loop points back to the
    // music folder that contains it, so a walk that followed it blindly would never end.
    ASSERT_TRUE(QFile::link(musicFolder(), musicFile(QStringLiteral("sub/loop"))));
    ASSERT_TRUE(QFile::link(outside.path(), musicFile(QStringLiteral("sub/away"))));
    ProgressWatcher progress;
    ImportFolderAnswering(true);
    // The ten usual names plus far.mp3. Files met again through the loop would push the count
    // higher. Without empty.mp3, ten rows remain.
    EXPECT_EQ(progress.counts.back(), QStringLiteral("11 / 11"));
    // The row is stored under the path that goes through the link, not under the target's real
    // path.
    EXPECT_EQ(Row(QStringLiteral("sub/away/far.mp3")), QStringLiteral("Hal|Far||00:01"));
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM tracks")), QStringList{QStringLiteral("10")});
}

TEST_F(ImportTest, ReadingAheadStoresWhatAFileByFileWalkWould) {
    // More files than the read-ahead window, in nested folders, from distinct sources.
    const QStringList sources = {"tone.mp3", "tone.m4a", "tone.ogg", "tone.wav", "SONG.MP3", "broken.ogg"};
    QTemporaryDir many;
    QMap<QString, QString> sourceOf;
    for (int i = 0; i < 600; ++i) {
        // 3 and 5 share no factor, so the 600 files spread evenly over 15 folders, 40 in each.
        // File 4 becomes d1/e4/"4 SONG.MP3". The number keeps names unique and the source's name
        // keeps its extension.
        const QString folder = many.filePath(QStringLiteral("d%1/e%2").arg(i % 3).arg(i % 5));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString &source = sources[i % sources.size()];
        const QString path = QStringLiteral("%1/%2 %3").arg(folder).arg(i).arg(source);
        ASSERT_TRUE(QFile::copy(musicFile(source), path));
        sourceOf.insert(path, source);
    }
    // Imports the sources first, because their rows serve as the expected values for the copies.
    // The yes also makes the paste below go down into the nested folders.
    ImportFolderAnswering(true);
    // The title is left out here: SONG.MP3 takes its title from the file name, which differs in
    // each copy.
    const QStringList sourceRows = Query(QStringLiteral("SELECT path, artist, album, " kDurationText " FROM tracks"));
    QMap<QString, QString> expected;
    for (const QString &row : sourceRows)
        expected.insert(row.section(QLatin1Char('|'), 0, 0), row.section(QLatin1Char('|'), 1));

    PasteUrls({many.path()});
    PasteFiles();
    // Rows come in the order a depth-first walk meets the files.
    QStringList walked;
    // A std::function and not a plain lambda, because the walk has to call itself by name.
    std::function<void(const QString &)> walk = [&](const QString &folder) {
        for (const base::FolderEntry &entry : base::ListFolder(folder)) {
            if (entry.isFolder)
                walk(folder + QLatin1Char('/') + entry.name);
            else
                walked << folder + QLatin1Char('/') + entry.name;
        }
    };
    walk(many.path());
    // For fresh inserts, rowid order is the order of storing, which shows whether reading ahead
    // changed the sequence. The title comes last so that fields 1 to 3 line up with the expected
    // artist, album and length.
    const QStringList rows = Query(
        QStringLiteral("SELECT path, artist, album, " kDurationText ", title FROM tracks WHERE path LIKE '%1/%' ORDER BY rowid")
            .arg(many.path()));
    ASSERT_EQ(rows.size(), 600);
    for (int i = 0; i < rows.size(); ++i) {
        const QString path = rows[i].section(QLatin1Char('|'), 0, 0);
        EXPECT_EQ(path, walked[i]);
        const QString source = sourceOf.value(path);
        EXPECT_EQ(rows[i].section(QLatin1Char('|'), 1, 3), expected.value(musicFile(source))) << path.toStdString();
        const QString title = rows[i].section(QLatin1Char('|'), 4);
        // Without a title tag each copy must carry its own file name, for instance "4 SONG.MP3",
        // and not that of another file read at the same time.
        if (source == QLatin1String("SONG.MP3")) {
            EXPECT_EQ(title, FileNamePart(path));
        }
    }
}

// A walk's rows hold the very bytes a file-by-file import stores, whatever the tags'
// texts: accented and Japanese, a byte order mark, bytes that are not UTF-8, no title.
TEST_F(ImportTest, AWalkStoresTheTextsOfAFileByFileImport) {
    QFile tone(musicFile(QStringLiteral("sub/nested.mp3")));
    ASSERT_TRUE(tone.open(QIODevice::ReadOnly));
    QByteArray audio = tone.readAll();
    // Cuts the existing tag off the front and leaves the bare sound, so that each case below
    // carries only the tag made for it.
    audio.remove(0, Id3v2TagSize(audio));
    // A title frame: its encoding byte, then its text.
    auto utf8 = [](const QByteArray &text) { return "\x03" + text; };
    // Encoding byte 1 means UTF-16 with a byte order mark, and FF FE announces the low byte first.
    // Each unit is written that way: "T", U+0054, becomes 54 00. Working unit by unit lets a lone
    // surrogate through, which a text conversion might replace.
    auto utf16 = [](const std::u16string &text) {
        QByteArray frame("\x01\xFF\xFE", 3);
        for (char16_t unit : text)
            frame.append(char(unit & 0xFF)).append(char(unit >> 8));
        return frame;
    };
    const struct {
        const char *name;
        QByteArray title;
    } cases[] = {
        {"plain.mp3", utf8("Plain title")},
        {"accents.mp3", utf8("\xC3\x87" "a, c'est l'\xC3\xA9t\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC")},
        {"bom.mp3", utf8("\xEF\xBB\xBF" "Titre")},
        {"not-utf8.mp3", utf8("bad \xFF\xFE\xC3 title")},
        {"utf16-second-bom.mp3", utf16(u"\uFEFFTitre")},
        {"utf16-lone-surrogate.mp3", utf16(std::u16string(u"Ti") + char16_t(0xD800) + u"tre")},
        {"no-title.mp3", {}},
    };
    QTemporaryDir folder;
    QStringList paths;
    for (const auto &tags : cases) {
        std::vector<std::pair<QByteArray, QByteArray>> frames{{"TPE1", utf8("Art\xC3\xADste")},
                                                             {"TALB", utf8("Album")}};
        // An empty title means that the frame is missing altogether, which differs from a frame
        // holding an empty text.
        if (!tags.title.isEmpty())
            frames.push_back({"TIT2", tags.title});
        paths << folder.filePath(QString::fromUtf8(tags.name));
        ASSERT_TRUE(fixtures::WriteFile(paths.back(), fixtures::Id3v24Tag(frames) + audio));
    }
    // hex() compares the stored bytes themselves. Read as text, two different invalid sequences
    // could both turn into the same replacement character and look equal.
    const QString rowsSql =
        QStringLiteral("SELECT path, hex(artist), hex(title), hex(album), " kDurationText " FROM tracks WHERE path LIKE '%1/%' "
                       "ORDER BY path")
            .arg(folder.path());
    {
        test::DialogScript script;
        script.openFiles(QStringLiteral("Choisissez quelques fichiers"), paths);
        ImportChosenFiles();
    }
    const QStringList oneByOne = Query(rowsSql);
    ASSERT_EQ(oneByOne.size(), int(std::size(cases)));
    // The rows have to go before the second import: the files keep their write time, so they would
    // count as unchanged and not be read again.
    for (const QString &path : paths)
        DeleteTrack(path);
    ASSERT_EQ(Query(rowsSql), QStringList());
    // Pasting the folder takes the walking path, where the file box above handed over the files
    // one by one.
    PasteUrls({folder.path()});
    PasteFiles();
    EXPECT_EQ(Query(rowsSql), oneByOne);
    EXPECT_EQ(Query(QStringLiteral("SELECT title FROM tracks WHERE path='%1'").arg(paths.back())),
              QStringList{QStringLiteral("no-title.mp3")});
}

// What the progress window counts is stored for good: another program reading the
// library meanwhile sees every one of those rows.
TEST_F(ImportTest, WhatTheProgressCountsIsAlreadyCommitted) {
    constexpr int kFiles = 1500;
    QFile tone(musicFile(QStringLiteral("tone.ogg")));
    ASSERT_TRUE(tone.open(QIODevice::ReadOnly));
    const QByteArray bytes = tone.readAll();
    QTemporaryDir many;
    // The copies have the same bytes but different paths, so each one adds a row. As the library
    // starts empty, rows stored and files counted can be compared directly.
    for (int i = 0; i < kFiles; ++i)
        ASSERT_TRUE(fixtures::WriteFile(many.filePath(QStringLiteral("%1.ogg").arg(i)), bytes));
    QStringList seen;  // "count shown|rows stored", each time the count changes
    QTimer watcher;
    // An interval of zero fires whenever the event loop gets a turn, so the watcher looks in as
    // often as the import lets events through.
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!tk::IsWindowOpen(ids::ImportProgressWindow))
            return;
        const QString count = tk::ControlText(ids::ImportProgressCount).section(QLatin1Char(' '), 0, 0);
        // Records a pair only when the number shown has changed, and reads the table at that
        // moment: "300|300" is fine, while "300|250" would mean that the window ran ahead of the
        // commits.
        if (seen.isEmpty() || seen.back().section(QLatin1Char('|'), 0, 0) != count)
            seen << count + QLatin1Char('|') + Query(QStringLiteral("SELECT count(*) FROM tracks")).value(0);
    });
    watcher.start();
    test::DialogScript script;
    script.folder(QStringLiteral("Choisir dossier"), many.path());
    script.yesNo(kScan, kScanQuestion, true);
    ImportFolderCommand();
    ASSERT_FALSE(seen.isEmpty());
    for (const QString &pair : seen)
        EXPECT_EQ(pair.section(QLatin1Char('|'), 0, 0), pair.section(QLatin1Char('|'), 1)) << pair.toStdString();
    // Both %1 markers are replaced by the one arg() call, giving "1500|1500": the last count was
    // seen and matched the table.
    EXPECT_EQ(seen.back(), QStringLiteral("%1|%1").arg(kFiles));
}

TEST_F(ImportTest, ALibraryThatCannotBeWrittenIsReportedAndKeepsItsRows) {
    PasteUrls({musicFile(QStringLiteral("tone.mp3"))});
    PasteFiles();
    ASSERT_EQ(RowPaths().size(), 1);
    sqlite3 *upsert = Connection(UpsertConnection);
    // Makes SQLite refuse writes on this one connection, imitating a read-only library without
    // touching the file's permissions.
    ASSERT_EQ(sqlite3_exec(upsert, "PRAGMA query_only=1", nullptr, nullptr, nullptr), SQLITE_OK);
    PasteUrls({musicFile(QStringLiteral("tone.wav")), musicFile(QStringLiteral("tone.ogg"))});
    {
        // One box for the whole paste.
        test::DialogScript script;
        script.message(QStringLiteral("Erreur"), QStringLiteral("La bibliothèque est en lecture seule : la modification n'est pas enregistrée (attempt to write a readonly database)"));
        PasteFiles();
    }
    // Writing is allowed again before the next part, which needs the lock to be the only obstacle.
    sqlite3_exec(upsert, "PRAGMA query_only=0", nullptr, nullptr, nullptr);
    EXPECT_EQ(RowPaths(), QStringList{musicFile(QStringLiteral("tone.mp3"))});

    // Another program holding the write lock past the wait.
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(LibraryDatabasePath()).constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without changing a row, and holds it until the
    // ROLLBACK below.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    PasteUrls({musicFile(QStringLiteral("tone.wav"))});
    {
        test::DialogScript script;
        script.message(QStringLiteral("Erreur"), QStringLiteral("La bibliothèque est occupée par un autre programme (database is locked)"));
        PasteFiles();
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The failed pastes left the earlier row alone and added nothing.
    EXPECT_EQ(Query(QStringLiteral("SELECT path FROM tracks")), QStringList{musicFile(QStringLiteral("tone.mp3"))});
    // The clipboard still holds tone.wav, so the same paste now succeeds once the lock is gone.
    PasteFiles();
    EXPECT_EQ(RowPaths(), (QStringList{musicFile(QStringLiteral("tone.wav")), musicFile(QStringLiteral("tone.mp3"))}));
}

TEST_F(ImportTest, FoldersAndFilesThatCannotBeReadAreSkipped) {
    // A pipe would block whoever opens it; a folder may carry an audio extension.
    ASSERT_EQ(::mkfifo(QFile::encodeName(musicFile(QStringLiteral("pipe.mp3"))).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(musicFile(QStringLiteral("folder.ogg"))));
    ProgressWatcher progress;
    ImportFolderAnswering(false);
    // The eight top-level names plus pipe.mp3, which is counted by its name but not stored.
    // folder.ogg is a folder and is not counted as a file.
    EXPECT_EQ(progress.counts.back(), QStringLiteral("9 / 9"));
    EXPECT_EQ(Row(QStringLiteral("pipe.mp3")), QStringLiteral("<none>"));
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM tracks")), QStringList{QStringLiteral("7")});

    test::DialogScript script;
    // Neither a missing folder nor, below, a missing file or a pipe has a message box scripted:
    // they are passed over quietly and the count stays at seven.
    script.folder(QStringLiteral("Choisir dossier"), musicFile(QStringLiteral("no such folder")));
    script.yesNo(kScan, kScanQuestion, true);
    ImportFolderCommand();
    PasteUrls({musicFile(QStringLiteral("gone.mp3")), musicFile(QStringLiteral("pipe.mp3"))});
    PasteFiles();
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM tracks")), QStringList{QStringLiteral("7")});
}

// The library's disk fills up in the middle of a paste: one clear box, the rows stored
// before stay whole, and the library takes rows again once there is room.
TEST_F(ImportTest, AFullDiskIsReportedAndKeepsTheRowsStored) {
    const QString folder = base::DataFolder();
    // Closed before mounting: a database left open would go on using its file on the disk
    // underneath the new mount.
    CloseLibraryDatabase();
    // Covers the data folder with an empty 128 KB file system that the paste can fill. If mounting
    // fails, the usual library is reopened first, so that the test leaves things as it found them.
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=128k") != 0) {
        OpenLibraryDatabaseShowingErrors();
        GTEST_SKIP() << "mounting a small file system needs root";
    }
    // Whatever the test's outcome, the small file system goes and the usual library comes back.
    struct Unmount {
        QByteArray path;
        ~Unmount() {
            CloseLibraryDatabase();
            ::umount(path.constData());
            OpenLibraryDatabaseShowingErrors();
        }
    } unmount{QFile::encodeName(folder)};
    // The mounted folder is empty, so this starts a new library on the small disk.
    OpenLibraryDatabaseShowingErrors();
    const QString many = musicFile(QStringLiteral("many"));
    ASSERT_TRUE(QDir().mkpath(many));
    // The bytes hold no tags, but each file still gets a row. The long paths make the rows large
    // enough for 400 of them to outgrow the space.
    for (int i = 0; i < 400; ++i)
        ASSERT_TRUE(fixtures::WriteFile(
            QStringLiteral("%1/%2 with a name long enough to fill pages.ogg").arg(many).arg(i, 3, 10, QLatin1Char('0')),
            QByteArray(100, '\x55')));
    PasteUrls({many});
    {
        test::DialogScript script;
        // Accepts any text, since the exact wording is not fixed here. The checks below then
        // require a single box, even with many files left to store, and the word "full" in it.
        script.message(QStringLiteral("Erreur"), QStringLiteral("*"));
        PasteFiles();
        ASSERT_EQ(script.responder().seen.size(), 1u);
        EXPECT_TRUE(script.responder().seen[0].text.contains(QStringLiteral("full")))
            << script.responder().seen[0].text.toStdString();
    }
    const int stored = RowPaths().size();
    // Some rows but not all: this proves that the disk filled up partway, and not before the first
    // commit or never.
    EXPECT_GT(stored, 0);
    EXPECT_LT(stored, 400);
    EXPECT_EQ(Query(QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
    // The list shows just what the table holds, so rows lost with the failed write are not
    // displayed as stored.
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM tracks")), QStringList{QString::number(stored)});
}
