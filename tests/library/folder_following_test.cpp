// Folders imported by the folder box or a paste are followed: while the player runs, a
// file added is imported, a changed one read again and a removed one marked missing (listed,
// saying "introuvable"); at start-up the same, except for a folder that is not there.
#include "audio_fixtures.h"
#include "library_test_fixture.h"
#include "scripted_dialogs.h"

#include "library/folder_following.h"
#include "library/statements.h"
#include "library/track_import.h"
#include "ui/library/import_commands.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <atomic>
#include <future>

namespace {

class FolderFollowingTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        folder_ = musicFile(QStringLiteral("suivi"));
        ASSERT_TRUE(QDir().mkpath(folder_ + QStringLiteral("/sous")));
        ASSERT_TRUE(Tone(QStringLiteral("a.flac"), QStringLiteral("Premier")));
        ASSERT_TRUE(Tone(QStringLiteral("sous/b.opus"), QStringLiteral("Deuxième")));
    }
    void TearDown() override {
        folderFollowing().stop();
        LibraryTest::TearDown();
    }
    // Made beside the folder, then moved in whole, as a file manager's copy lands.
    bool Tone(const QString &name, const QString &title) {
        const QString made = musicFile(QStringLiteral("tmp-") + QFileInfo(name).fileName());
        return fixtures::MakeTaggedTone(made, {{QStringLiteral("title"), title}}, 1.0) &&
               (QFile::remove(In(name)) || true) && QFile::rename(made, In(name));
    }
    QString In(const QString &name) const { return folder_ + QLatin1Char('/') + name; }
    void ImportFollowedFolder() {
        test::DialogScript script;
        script.folder(QStringLiteral("Choisir dossier"), folder_);
        script.yesNo(QStringLiteral("Scan"), QStringLiteral("Scanner également les sous-dossiers ?"), true);
        ImportFolderCommand();
    }
    // Turns of the loop's work until `done` holds, for at most ten seconds.
    template <typename Done>
    static bool TurnUntil(Done done) {
        const QDeadlineTimer deadline(10000);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            FollowFolderChanges();
            QThread::msleep(10);
        }
        return true;
    }
    // Start-up: the folders are watched at once and brought up to date turn by turn.
    static void StartAndSettle() {
        StartFollowingFolders();
        EXPECT_TRUE(TurnUntil([] { return !folderFollowing().refreshing(); }));
    }
    static QString Title(const QString &path) {
        const std::optional<StoredTrack> track = SelectTrack(path);
        return track ? track->title : QStringLiteral("<none>");
    }
    static bool Missing(const QString &path) {
        const std::optional<StoredTrack> track = SelectTrack(path);
        return track && track->missing;
    }
    QString folder_;
};

TEST_F(FolderFollowingTest, WhileThePlayerRunsFilesAreAddedReadAgainAndMarkedMissing) {
    ImportFollowedFolder();
    ASSERT_EQ(FollowedFolders().size(), 1u);
    EXPECT_EQ(FollowedFolders()[0].path, folder_);
    EXPECT_TRUE(FollowedFolders()[0].subfolders);
    EXPECT_EQ(Title(In(QStringLiteral("a.flac"))), QStringLiteral("Premier"));

    const struct {
        const char *what;
        std::function<bool()> act;
        std::function<bool()> seen;
    } steps[] = {
        {"added", [&] { return Tone(QStringLiteral("c.aiff"), QStringLiteral("Troisième")); },
         [&] { return Title(In(QStringLiteral("c.aiff"))) == QStringLiteral("Troisième"); }},
        {"added in a new sub-folder",
         [&] { return QDir().mkpath(In(QStringLiteral("neuf"))) && Tone(QStringLiteral("neuf/d.wv"), QStringLiteral("Quatre")); },
         [&] { return Title(In(QStringLiteral("neuf/d.wv"))) == QStringLiteral("Quatre"); }},
        {"changed", [&] { return Tone(QStringLiteral("a.flac"), QStringLiteral("Premier, retouché")); },
         [&] { return Title(In(QStringLiteral("a.flac"))) == QStringLiteral("Premier, retouché"); }},
        {"removed", [&] { return QFile::remove(In(QStringLiteral("sous/b.opus"))); },
         [&] { return Missing(In(QStringLiteral("sous/b.opus"))); }},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(step.act());
        EXPECT_TRUE(TurnUntil(step.seen));
    }
    // The removed file stays listed, and says it cannot be found.
    QStringList titles;
    const ListedRows rows = ListRows(LibraryRowsQuery(QStringLiteral("title")));
    for (int row = 0; row < rows.paths.size(); ++row)
        titles << rows.cells.text(row, 1);
    EXPECT_TRUE(titles.contains(QStringLiteral("Deuxième (introuvable)"))) << titles.join(',').toStdString();
    EXPECT_EQ(titles.size(), 4);
    // Back again, it is found again.
    ASSERT_TRUE(Tone(QStringLiteral("sous/b.opus"), QStringLiteral("Deuxième")));
    EXPECT_TRUE(TurnUntil([&] { return !Missing(In(QStringLiteral("sous/b.opus"))); }));
}

TEST_F(FolderFollowingTest, AtStartUpTheFolderIsBroughtUpToDate) {
    ImportFollowedFolder();
    folderFollowing().stop();
    // While the player is away.
    ASSERT_TRUE(QFile::remove(In(QStringLiteral("a.flac"))));
    ASSERT_TRUE(Tone(QStringLiteral("sous/e.flac"), QStringLiteral("Cinq")));
    StartAndSettle();
    EXPECT_TRUE(Missing(In(QStringLiteral("a.flac"))));
    EXPECT_FALSE(Missing(In(QStringLiteral("sous/b.opus"))));
    EXPECT_EQ(Title(In(QStringLiteral("sous/e.flac"))), QStringLiteral("Cinq"));
}

// The start's walk runs on a thread of its own: held there, the start and the window's turns
// still return, and the folder is brought up to date once the walk goes on.
TEST_F(FolderFollowingTest, TheWindowsTurnsComeBeforeTheStartsWalkEnds) {
    ImportFollowedFolder();
    folderFollowing().stop();
    ASSERT_TRUE(Tone(QStringLiteral("sous/f.flac"), QStringLiteral("Six")));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> walkHeld{false};
    SetStartWalkHook([&walkHeld, released] {
        walkHeld = true;
        released.wait();
    });
    struct Unhook {
        ~Unhook() { SetStartWalkHook({}); }
    } unhook;
    StartFollowingFolders();
    // The window's first turn, and more, while the walk has not begun.
    EXPECT_TRUE(TurnUntil([&] { return walkHeld.load(); }));
    for (int turn = 0; turn < 3; ++turn)
        FollowFolderChanges();
    EXPECT_TRUE(folderFollowing().refreshing());
    EXPECT_EQ(Title(In(QStringLiteral("sous/f.flac"))), QStringLiteral("<none>"));
    release.set_value();
    EXPECT_TRUE(TurnUntil([] { return !folderFollowing().refreshing(); }));
    EXPECT_EQ(Title(In(QStringLiteral("sous/f.flac"))), QStringLiteral("Six"));
    // Its watches are in: a file added afterwards is imported as it lands.
    ASSERT_TRUE(Tone(QStringLiteral("g.flac"), QStringLiteral("Sept")));
    EXPECT_TRUE(TurnUntil([&] { return Title(In(QStringLiteral("g.flac"))) == QStringLiteral("Sept"); }));
}

// A folder forgotten while the start walks it is not brought up to date.
TEST_F(FolderFollowingTest, AFolderForgottenWhileTheStartWalksItIsLeftAlone) {
    ImportFollowedFolder();
    folderFollowing().stop();
    ASSERT_TRUE(Tone(QStringLiteral("sous/f.flac"), QStringLiteral("Six")));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    SetStartWalkHook([released] { released.wait(); });
    struct Unhook {
        ~Unhook() { SetStartWalkHook({}); }
    } unhook;
    StartFollowingFolders();
    ForgetFolder(folder_);
    folderFollowing().unfollow(folder_);
    release.set_value();
    // Had it been brought up to date, its new file would be in before the refresh ends.
    EXPECT_TRUE(TurnUntil([] { return !folderFollowing().refreshing(); }));
    EXPECT_EQ(Title(In(QStringLiteral("sous/f.flac"))), QStringLiteral("<none>"));
}

// A track the user removed from the library stays out: at start-up, when its file changes,
// until the user imports it again.
TEST_F(FolderFollowingTest, ATrackTheUserRemovedIsNotBroughtBack) {
    ImportFollowedFolder();
    const QString removed = In(QStringLiteral("a.flac"));
    DeleteTrack(removed);
    folderFollowing().stop();
    StartAndSettle();
    EXPECT_EQ(Title(removed), QStringLiteral("<none>"));
    ASSERT_TRUE(Tone(QStringLiteral("a.flac"), QStringLiteral("Premier, retouché")));
    // A change to another file shows that the events were read.
    ASSERT_TRUE(Tone(QStringLiteral("sous/b.opus"), QStringLiteral("Deuxième, retouché")));
    EXPECT_TRUE(TurnUntil([&] { return Title(In(QStringLiteral("sous/b.opus"))) == QStringLiteral("Deuxième, retouché"); }));
    EXPECT_EQ(Title(removed), QStringLiteral("<none>"));
    ImportFollowedFolder();
    EXPECT_EQ(Title(removed), QStringLiteral("Premier, retouché"));
}

// A disk or share not mounted: its folder is absent, or an empty mount point. Nothing is
// marked missing, and nothing deleted.
TEST_F(FolderFollowingTest, AFolderAbsentAtStartUpMarksNothingMissing) {
    ImportFollowedFolder();
    folderFollowing().stop();
    const QString away = musicFile(QStringLiteral("ailleurs"));
    ASSERT_TRUE(QDir().rename(folder_, away));
    for (const bool emptyMountPoint : {false, true}) {
        SCOPED_TRACE(emptyMountPoint);
        if (emptyMountPoint) {
            ASSERT_TRUE(QDir().mkpath(folder_));
        }
        StartAndSettle();
        EXPECT_EQ(Query(QStringLiteral("SELECT count(*), sum(missing) FROM tracks")), QStringList{"2|0"});
        folderFollowing().stop();
    }
    EXPECT_EQ(FollowedFolders().size(), 1u);
}

// The menu's "Dossiers suivis..." shows them; the one chosen is forgotten once confirmed.
TEST_F(FolderFollowingTest, AForgottenFolderIsNoLongerFollowed) {
    {
        test::DialogScript script;
        script.message(QStringLiteral("Dossiers suivis"), QStringLiteral("Aucun dossier suivi"));
        FollowedFoldersCommand();
    }
    ImportFollowedFolder();
    {
        test::DialogScript script;
        script.choose(QStringLiteral("Dossiers suivis"), 0);
        script.yesNo(QStringLiteral("Dossiers suivis"), QStringLiteral("Ne plus suivre %1 ? Ses morceaux restent dans "
                                                                       "la bibliothèque.").arg(folder_), false);
        script.choose(QStringLiteral("Dossiers suivis"), 0);
        script.yesNo(QStringLiteral("Dossiers suivis"), QStringLiteral("Ne plus suivre %1 ? Ses morceaux restent dans "
                                                                       "la bibliothèque.").arg(folder_), true);
        FollowedFoldersCommand();
        EXPECT_EQ(FollowedFolders().size(), 1u) << "kept when the user says no";
        FollowedFoldersCommand();
    }
    EXPECT_TRUE(FollowedFolders().empty());
    ASSERT_TRUE(QFile::remove(In(QStringLiteral("a.flac"))));
    ASSERT_TRUE(Tone(QStringLiteral("f.flac"), QStringLiteral("Six")));
    // The kernel has queued any event by the time the calls above returned.
    FollowFolderChanges();
    EXPECT_FALSE(Missing(In(QStringLiteral("a.flac"))));
    EXPECT_EQ(Title(In(QStringLiteral("f.flac"))), QStringLiteral("<none>"));
}

}  // namespace
