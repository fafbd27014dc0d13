// A library that cannot be opened: a damaged file or a folder in its place is kept aside
// under a name of its own and the user chooses the backup or a new empty library; a data
// folder that cannot hold a library is said once, in French. (A library on a read-only disk
// is in the full-disk tests, which can mount one.)
#include "audio_fixtures.h"
#include "library_test_fixture.h"

#include "library/database.h"
#include "library/library_files.h"
#include "library/statements.h"
#include "scripted_dialogs.h"
#include "ui/library/library_recovery.h"
#include "base/os_services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

namespace {

using RecoveryTest = LibraryTest;

// A file that cannot be opened gives the same empty array as an empty file, so a comparison with
// known non-empty contents also fails when the file is missing.
QByteArray Bytes(const QString &file) {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// The first kept library has no number and later ones count from 2: Kept() ends in
// "bibliotheque-endommagee.db", Kept(2) in "bibliotheque-endommagee-2.db". Both sit in the
// library's own folder.
QString Kept(int n = 1) {
    return QFileInfo(LibraryDatabasePath()).absolutePath() + QStringLiteral("/bibliotheque-endommagee") +
           (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + QStringLiteral(".db");
}

TrackEntry Track(const QString &path) {
    TrackEntry entry;
    entry.path = path;
    entry.title = QFileInfo(path).baseName();
    return entry;
}

// A backup holding one track, as "Ouvrir bibliothèque" leaves it.
void MakeBackup(const QString &track) {
    // The row has to be written before the checkpoint. In WAL mode new rows may still be only in
    // the "-wal" file, and the plain copy below takes the main file alone, so without the
    // checkpoint the backup could lack the track.
    ASSERT_TRUE(UpsertTrack(Track(track), 1));
    QString error;
    ASSERT_TRUE(CheckpointLibrary(&error)) << error.toStdString();
    ASSERT_TRUE(base::CopyFile(LibraryDatabasePath(), LibraryBackupPath(), &error)) << error.toStdString();
    // The live library loses the track once the copy is made. If a test finds it later, it can
    // only have come from the backup.
    DeleteTrackRows(track);
}

// Plain 'x' bytes have no SQLite header, which is what brings the "file is not a database" text
// expected in the messages below.
const QByteArray kGarbage(8192, 'x');

// The part shared by the message and the question. Each test appends what follows, either the new
// empty library or the offer to load the backup, and the dialog text must match in full, "\r\n"
// included.
const QString kKeptOpening = QStringLiteral(
    "La bibliothèque ne peut pas être lue : Le fichier de la bibliothèque est endommagé (file is not a database).\r\n"
    "Elle est gardée sous le nom « bibliotheque-endommagee.db ».");

// Puts `damage` in the library's place and reopens it as start-up does.
void Damage(const std::function<void()> &damage) {
    // The connection is closed first so that no file is replaced under an open database. The
    // "-wal" and "-shm" files go too, since a leftover log must not sit beside the file that
    // `damage` writes.
    CloseLibraryDatabase();
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(LibraryDatabasePath() + QLatin1String(suffix));
    // Runs with nothing left at the library's path, so it may create either a file or a folder
    // there. Opening is left to the caller, which first sets up the dialogs it expects.
    damage();
}

// Clears the kept names before and after a test, because a leftover would push the next kept
// library to a higher number and change the expected message. Each name may be a folder or a file,
// so both kinds of removal are tried; the one that does not apply does nothing.
void CleanKept() {
    for (int n = 1; n <= 3; ++n) {
        QDir(Kept(n)).removeRecursively();
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(Kept(n) + QLatin1String(suffix));
    }
}

// SetUp has removed any backup, so there is nothing to choose here: one message is expected and no
// question.
TEST_F(RecoveryTest, ADamagedLibraryIsKeptAsideAndANewOneStartsWithoutABackup) {
    CleanKept();
    const struct {
        const char *name;
        std::function<void()> damage;
        QString told;
        QByteArray kept;  // the kept file's bytes; empty for a folder
    } cases[] = {
        {"not a database", [] { ASSERT_TRUE(fixtures::WriteFile(LibraryDatabasePath(), kGarbage)); },
         kKeptOpening + QStringLiteral("\r\nUne bibliothèque vide est commencée."), kGarbage},
        {"a folder in its place", [] { ASSERT_TRUE(QDir().mkpath(LibraryDatabasePath() + QStringLiteral("/x"))); },
         QStringLiteral("La bibliothèque ne peut pas être lue : Un dossier porte le nom de la bibliothèque.\r\n"
                        "Elle est gardée sous le nom « bibliotheque-endommagee.db ».\r\n"
                        "Une bibliothèque vide est commencée."),
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Damage(c.damage);
        {
            // The script exists before the opening because the dialog appears during that call.
            // Its block ends before the checks on files and rows.
            test::DialogScript script;
            script.message(QStringLiteral("Bibliothèque endommagée"), c.told);
            OpenLibraryDatabaseShowingErrors();
        }
        // Empty `kept` marks the folder case. There the inner folder "x" must be found under the
        // kept name, which shows that the folder was moved with its contents and not replaced by a
        // new one.
        if (c.kept.isEmpty())
            EXPECT_TRUE(QFileInfo(Kept() + QStringLiteral("/x")).isDir());
        else
            EXPECT_EQ(Bytes(Kept()), c.kept);
        // The new library takes changes.
        EXPECT_TRUE(UpsertTrack(Track(QStringLiteral("/m/new.mp3")), 1));
        // Exactly one row: nothing is carried over from the damaged library, and the new one can
        // be written and listed.
        EXPECT_EQ(ListedPaths(LibraryRowsQuery(QStringLiteral("artist"))), QStringList{"/m/new.mp3"});
        // Needed inside the loop: both cases expect the name without a number, and the second
        // would get "-2" if the first one's file were still there.
        CleanKept();
    }
}

TEST_F(RecoveryTest, AKeptLibraryIsNeverOverwritten) {
    CleanKept();
    // Takes the first kept name in advance, so the damaged library has to move on to the next free
    // one.
    ASSERT_TRUE(fixtures::WriteFile(Kept(), QByteArray("first")));
    Damage([] { ASSERT_TRUE(fixtures::WriteFile(LibraryDatabasePath(), kGarbage)); });
    {
        test::DialogScript script;
        script.message(QStringLiteral("Bibliothèque endommagée"), QStringLiteral("*"));
        OpenLibraryDatabaseShowingErrors();
        // The script lets any text through with "*", so the name announced to the user is checked
        // here, on the last dialog seen.
        EXPECT_TRUE(script.responder().seen.back().text.contains(QStringLiteral("« bibliotheque-endommagee-2.db »")));
    }
    // Both files are compared: the older one still holds "first", and the garbage is under number
    // 2.
    EXPECT_EQ(Bytes(Kept()), QByteArray("first"));
    EXPECT_EQ(Bytes(Kept(2)), kGarbage);
    CleanKept();
}

TEST_F(RecoveryTest, TheUserChoosesTheBackupOrANewLibrary) {
    CleanKept();
    const QString question =
        kKeptOpening + QStringLiteral("\r\nCharger la sauvegarde (bibliotheque.backup) ?\r\n"
                                      "Oui : charger la sauvegarde. Non : commencer une bibliothèque vide.");
    // Both answers go through the same preparation. Only the reply, the extra message and the rows
    // expected afterwards differ.
    for (const bool backup : {true, false}) {
        SCOPED_TRACE(backup ? "the backup" : "a new library");
        MakeBackup(QStringLiteral("/m/saved.mp3"));
        // Taken before the damage, to be compared once the library has been reopened and written
        // to.
        const QByteArray backupBytes = Bytes(LibraryBackupPath());
        Damage([] { ASSERT_TRUE(fixtures::WriteFile(LibraryDatabasePath(), kGarbage)); });
        {
            test::DialogScript script;
            // The last argument is the answer given: true loads the backup, false starts an empty
            // library.
            script.yesNo(QStringLiteral("Bibliothèque endommagée"), question, backup);
            if (backup)
                script.message(QStringLiteral("Bibliothèque"), QStringLiteral("Sauvegarde chargée"));
            OpenLibraryDatabaseShowingErrors();
        }
        // The saved track was deleted from the live library before the damage, so it is listed
        // only when the backup was really loaded.
        EXPECT_EQ(ListedPaths(LibraryRowsQuery(QStringLiteral("artist"))),
                  backup ? QStringList{"/m/saved.mp3"} : QStringList{});
        // Written before the backup is compared again. If the loaded library were the backup file
        // itself and not a copy, this row could change its bytes.
        EXPECT_TRUE(UpsertTrack(Track(QStringLiteral("/m/after.mp3")), 1));
        // Loading the backup leaves it as it was, for another time.
        EXPECT_EQ(Bytes(LibraryBackupPath()), backupBytes);
        EXPECT_EQ(Bytes(Kept()), kGarbage);
        CleanKept();
        // MakeBackup copies the library as it stands, so both rows are removed to keep the next
        // round's backup to its single track. After the "Non" answer the saved track is not there
        // and its deletion matches nothing.
        DeleteTrackRows(QStringLiteral("/m/after.mp3"));
        DeleteTrackRows(QStringLiteral("/m/saved.mp3"));
    }
}

TEST_F(RecoveryTest, ADamagedBackupIsKeptAsideInTurnAndANewLibraryStarts) {
    CleanKept();
    // A different letter and length from kGarbage, so the checks at the end can tell which damaged
    // file went under which name.
    ASSERT_TRUE(fixtures::WriteFile(LibraryBackupPath(), QByteArray(4096, 'b')));
    Damage([] { ASSERT_TRUE(fixtures::WriteFile(LibraryDatabasePath(), kGarbage)); });
    {
        test::DialogScript script;
        // The user asks for the backup, and only then is it found to be damaged. The error below
        // therefore comes second, and an empty library follows without another question.
        script.yesNo(QStringLiteral("Bibliothèque endommagée"), QStringLiteral("*"), true);
        script.message(QStringLiteral("Erreur"),
                       QStringLiteral("La sauvegarde ne peut pas être chargée : Le fichier de la bibliothèque est "
                                      "endommagé (file is not a database).\r\nUne bibliothèque vide est commencée."));
        OpenLibraryDatabaseShowingErrors();
    }
    // Names are given in the order the damage is met: the library takes the first, the content of
    // the backup the second. The backup file also stays in place with its bytes unchanged.
    EXPECT_EQ(Bytes(Kept()), kGarbage);
    EXPECT_EQ(Bytes(Kept(2)), QByteArray(4096, 'b'));
    EXPECT_EQ(Bytes(LibraryBackupPath()), QByteArray(4096, 'b'));
    EXPECT_TRUE(UpsertTrack(Track(QStringLiteral("/m/new.mp3")), 1));
    CleanKept();
    QFile::remove(LibraryBackupPath());
}

TEST_F(RecoveryTest, ADataFolderThatCannotHoldALibraryIsSaidOnceInFrench) {
    CloseLibraryDatabase();
    // Kept so that the variable can be put back at the end. The environment belongs to the whole
    // process, and later tests would otherwise look for their library under the blocked path.
    const QByteArray data = qgetenv("XDG_DATA_HOME");
    const QString blocked = QString::fromLocal8Bit(data) + QStringLiteral("-blocked");
    // An ordinary file now stands where the data folder should be, so no folder or database can be
    // created beneath it.
    ASSERT_TRUE(fixtures::WriteFile(blocked, QByteArray("a file")));
    qputenv("XDG_DATA_HOME", blocked.toLocal8Bit());
    const QString unusable = QStringLiteral(
        "Le fichier de la bibliothèque ne peut pas être ouvert (unable to open database file)");
    {
        test::DialogScript script;
        // A single dialog is scripted for the opening. The calls after this block run without a
        // script and report failure through their return values.
        script.message(QStringLiteral("Erreur"),
                       QStringLiteral("Impossible d'ouvrir la bibliothèque : %1 : dossier introuvable.\r\n"
                                      "La liste reste vide et rien n'y sera enregistré.")
                           .arg(unusable));
        OpenLibraryDatabaseShowingErrors();
    }
    // Each later use says the same, in French.
    EXPECT_FALSE(UpsertTrack(Track(QStringLiteral("/m/x.mp3")), 0));
    // The upsert above failed, and the reason can be read back from its connection in the same
    // words as the dialog, without the part about the folder.
    EXPECT_EQ(DatabaseError(UpsertConnection), unusable);
    EXPECT_FALSE(TrackExists(QStringLiteral("/m/x.mp3")));
    EXPECT_TRUE(ListRows(LibraryRowsQuery(QStringLiteral("artist"))).paths.isEmpty());
    // -1 is also the answer for an unknown playlist name, so a library that cannot be read looks
    // to callers like one without that playlist.
    EXPECT_EQ(SelectPlaylistId(QStringLiteral("x")), -1);
    qputenv("XDG_DATA_HOME", data);
    QFile::remove(blocked);
    // Opens the library in the restored folder again, so that the test ends with the database in
    // the state SetUp left it.
    OpenLibraryDatabaseShowingErrors();
}

}  // namespace
