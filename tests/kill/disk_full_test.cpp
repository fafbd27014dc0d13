// Every file the player writes, written on a full disk: a small tmpfs of the test's own,
// mounted in a mount namespace of its own (as root, or as root of a user namespace), filled
// to the last block. The old file is left byte for byte, the user is told why in French, and
// nothing is told as done. The same disk made read-only gives a library that still lists.
#include "heard_news.h"
#include "library_test_fixture.h"

#include "app/settings.h"
#include "audio/player_state.h"
#include "base/file_rewrite.h"
#include "base/os_services.h"
#include "library/database.h"
#include "library/statements.h"
#include "playlists/playlist_store.h"
#include "radio/favourites.h"
#include "radio/radio_directory.h"
#include "radio/radio_settings.h"
#include "radio/radio_state.h"
#include "scripted_dialogs.h"
#include "toolkit/events.h"
#include "ui/library/library_file_commands.h"
#include "ui/library/m3u_files.h"
#include "ui/library/playlist_commands.h"
#include "ui/radio/favourites_window.h"
#include "ui/shell/main_loop.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// The tmpfs, and why there is none when the system refuses a mount namespace.
QString disk;
QString noDisk;

bool WriteProc(const char *file, const QByteArray &text) {
    QFile out(QString::fromLatin1(file));
    return out.open(QIODevice::WriteOnly) && out.write(text) == text.size();
}

// Before any thread starts: a namespace whose mounts nobody else sees, and the tmpfs in it.
QString MountSmallDisk(const QString &at) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0) {
        if (::unshare(CLONE_NEWNS) != 0)
            return QStringLiteral("no mount namespace: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    } else {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return QStringLiteral("no user namespace: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        if (!WriteProc("/proc/self/setgroups", "deny") ||
            !WriteProc("/proc/self/uid_map", QByteArray::number(uid) + ' ' + QByteArray::number(uid) + " 1") ||
            !WriteProc("/proc/self/gid_map", QByteArray::number(gid) + ' ' + QByteArray::number(gid) + " 1"))
            return QStringLiteral("the user namespace's maps cannot be written");
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("mounts cannot be made private: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (::mount("ondelys-disk", QFile::encodeName(at).constData(), "tmpfs", 0, "size=2m,mode=0755") != 0)
        return QStringLiteral("no tmpfs: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

QString Filler() { return disk + QStringLiteral("/filler"); }

// Fills the disk to its last block: a write of any size then fails with ENOSPC.
void FillDisk() {
    const int fd = ::open(QFile::encodeName(Filler()).constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(fd, 0);
    const QByteArray block(4096, 'f');
    while (::write(fd, block.constData(), block.size()) > 0) {
    }
    ASSERT_EQ(errno, ENOSPC);
    while (::write(fd, block.constData(), 1) > 0) {
    }
    ::close(fd);
}

void FreeDisk() { QFile::remove(Filler()); }

void SetDiskReadOnly(bool readOnly) {
    ASSERT_EQ(::mount(nullptr, QFile::encodeName(disk).constData(), nullptr,
                      MS_REMOUNT | (readOnly ? MS_RDONLY : 0), "size=2m,mode=0755"),
              0)
        << std::strerror(errno);
}

QByteArray Bytes(const QString &file) {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("(missing)");
}

// What the disk holds but the filler: a failed write leaves no file of its own behind.
QStringList Files() {
    QStringList names;
    for (const QString &folder : {disk, base::DataFolder()})
        for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot))
            // The file chosen to load is read through SQLite, which makes its log beside it.
            if (entry.fileName() != QLatin1String("filler") && !entry.fileName().startsWith(QLatin1String("autre.db-")))
                names << entry.fileName();
    names.sort();
    return names;
}

const QString kFull = QStringLiteral("disque plein");

class DiskFullTest : public LibraryTest {
protected:
    void SetUp() override {
        if (!noDisk.isEmpty())
            GTEST_SKIP() << noDisk.toStdString();
        SetDiskReadOnly(false);
        FreeDisk();
        LibraryTest::SetUp();
    }
    void TearDown() override {
        if (!noDisk.isEmpty())
            return;
        FreeDisk();
        LibraryTest::TearDown();
    }
};

// The small files the player keeps: each replaced on a full disk through its own code.
TEST_F(DiskFullTest, SmallFilesKeepTheirOldBytesAndSayWhy) {
    const struct {
        const char *name;
        QString (*path)();
        void (*writeOld)();
        // Writes the new content; what the user would be told.
        std::optional<QString> (*writeNew)();
        QString told;
    } cases[] = {
        {"settings", SettingsFilePath, [] { player().main.volume = 0.25f; ASSERT_FALSE(WriteSettings()); },
         [] { player().main.volume = 0.75f; return WriteSettings(); },
         QStringLiteral("Enregistrement des réglages impossible : disque plein")},
        {"radio settings", RadioSettingsFilePath,
         [] { ASSERT_FALSE(AcceptDirectoryVersion(QStringLiteral("v1"))); },
         [] { return AcceptDirectoryVersion(QString(20000, QLatin1Char('2'))); },
         QStringLiteral("Enregistrement de la version des radios impossible : disque plein")},
        {"station directory", DirectoryFilePath,
         [] { ASSERT_TRUE(ReadRadioDirectory().isEmpty()); },
         [] {
             QFile starter(QStringLiteral(":/radio/radio.json"));
             EXPECT_TRUE(starter.open(QIODevice::ReadOnly));
             // A directory of its own, so that its bytes differ from the one stored.
             HttpReply reply;
             reply.ok = true;
             reply.body = starter.readAll() + "\n";
             return StoreDownloadedDirectory(reply);
         },
         QStringLiteral("Enregistrement de la liste des radios impossible : disque plein")},
        {"favourites", FavouritesFilePath,
         [] {
             QFile::remove(FavouritesFilePath());
             ASSERT_FALSE(LoadFavourites());
             ASSERT_TRUE(AddFavourite(QStringLiteral("Avant"), QStringLiteral("http://avant")).saved);
         },
         [] {
             const FavouriteChange change = AddFavourite(QStringLiteral("Après"), QStringLiteral("http://apres"));
             EXPECT_EQ(change.saved, change.error.isEmpty());
             return change.error.isEmpty() ? std::nullopt : std::optional<QString>(change.error);
         },
         QStringLiteral("Enregistrement des favoris impossible : disque plein")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.writeOld();
        const QByteArray old = Bytes(c.path());
        ASSERT_GT(old.size(), 0);
        const QStringList files = Files();
        FillDisk();
        EXPECT_EQ(c.writeNew(), c.told);
        EXPECT_EQ(Bytes(c.path()), old);
        EXPECT_EQ(Files(), files);
        // Once there is room again, the same write goes through.
        FreeDisk();
        EXPECT_EQ(c.writeNew(), std::nullopt);
        EXPECT_NE(Bytes(c.path()), old);
    }
    EXPECT_EQ(FavouriteNames(), (QStringList{"Avant", "Après"}));
}

TEST_F(DiskFullTest, ASettingsFileThatCannotBeWrittenIsSaidOnce) {
    player().main.volume = 0.25f;
    SaveSettings();
    const QByteArray old = Bytes(SettingsFilePath());
    HeardNews news;
    news.told();
    FillDisk();
    player().main.volume = 0.5f;
    SaveSettings();
    SaveSettings();
    player().main.volume = 0.75f;
    SaveSettings();
    EXPECT_EQ(news.told(), QStringList{"Enregistrement des réglages impossible : disque plein"});
    EXPECT_EQ(Bytes(SettingsFilePath()), old);
    FreeDisk();
    SaveSettings();
    EXPECT_TRUE(news.told().isEmpty());
    EXPECT_TRUE(Bytes(SettingsFilePath()).contains("MasterVolume = 0.750000"));
    // A new failure is said again.
    FillDisk();
    player().main.volume = 0.25f;
    SaveSettings();
    EXPECT_EQ(news.told(), QStringList{"Enregistrement des réglages impossible : disque plein"});
}

TEST_F(DiskFullTest, AFavouriteNotSavedIsNotToldAsAdded) {
    QFile::remove(FavouritesFilePath());
    ASSERT_FALSE(LoadFavourites());
    {
        test::DialogScript script;
        script.message(QStringLiteral("OK"), QStringLiteral("Favori ajouté"));
        AddToFavourites(QStringLiteral("Avant"), QStringLiteral("http://avant"));
    }
    const QByteArray old = Bytes(FavouritesFilePath());
    FillDisk();
    {
        test::DialogScript script;
        script.message(QStringLiteral("Erreur"), QStringLiteral("Enregistrement des favoris impossible : disque plein"));
        AddToFavourites(QStringLiteral("Après"), QStringLiteral("http://apres"));
    }
    EXPECT_EQ(Bytes(FavouritesFilePath()), old);
    EXPECT_EQ(FavouriteNames(), QStringList{"Avant"});
    // Read again as the next start reads it: the favourite kept is there.
    FreeDisk();
    ASSERT_FALSE(LoadFavourites());
    EXPECT_EQ(FavouriteNames(), QStringList{"Avant"});
}

// The files written where the user chooses, and the library's own backup.
TEST_F(DiskFullTest, ExportsAndBackupsKeepTheOldFileAndSayWhy) {
    ASSERT_TRUE(UpsertTrack({QStringLiteral("/m/a.mp3"), QStringLiteral("A"), QStringLiteral("Artiste"), {}, 1}, 1));
    ASSERT_TRUE(CreatePlaylist(QStringLiteral("Liste")));
    ASSERT_TRUE(AddTrackToPlaylist(QStringLiteral("/m/a.mp3"), FindPlaylistId(QStringLiteral("Liste"))));
    const QString m3u = disk + QStringLiteral("/liste.m3u");
    const QString copy = disk + QStringLiteral("/copie.db");
    const QString other = disk + QStringLiteral("/autre.db");
    const QByteArray old = "#EXTM3U\r\nold\r\n";
    for (const QString &file : {m3u, copy, LibraryBackupPath()})
        ASSERT_TRUE(base::ReplaceFile(file, old) == std::nullopt);
    QString error;
    ASSERT_TRUE(CheckpointLibrary(&error)) << error.toStdString();
    ASSERT_TRUE(base::CopyFile(LibraryDatabasePath(), other, &error)) << error.toStdString();
    const QByteArray library = Bytes(LibraryDatabasePath());
    const QStringList files = Files();
    FillDisk();
    const QString told = QStringLiteral("Enregistrement impossible : disque plein");
    {
        test::DialogScript script;
        script.message(QStringLiteral("Erreur"), told);
        ExportM3u(QStringLiteral("Liste"), m3u);
    }
    {
        test::DialogScript script;
        script.saveFile(QStringLiteral("Sauvegarder bibliothèque"), QStringLiteral("bibliotheque.db"), copy);
        script.message(QStringLiteral("Erreur"), told);
        BackupLibrary();
    }
    {
        // Loading another library first keeps the current one as the backup: that fails, and
        // the library stays as it was.
        test::DialogScript script;
        script.openFile(QStringLiteral("Ouvrir bibliothèque"), other);
        script.message(QStringLiteral("Erreur"), QStringLiteral("*"));
        EXPECT_FALSE(OpenLibraryFile());
        EXPECT_TRUE(script.responder().seen.back().text.contains(kFull, Qt::CaseInsensitive))
            << script.responder().seen.back().text.toStdString();
    }
    for (const QString &file : {m3u, copy, LibraryBackupPath()})
        EXPECT_EQ(Bytes(file), old) << file.toStdString();
    EXPECT_EQ(Files(), files);
    EXPECT_EQ(Bytes(LibraryDatabasePath()), library);
    EXPECT_EQ(ListedPaths(LibraryRowsQuery(QStringLiteral("artist"))), QStringList{"/m/a.mp3"});
    FreeDisk();
    {
        test::DialogScript script;
        script.message(QStringLiteral("Export"), QStringLiteral("Playlist exportée"));
        ExportM3u(QStringLiteral("Liste"), m3u);
    }
    EXPECT_TRUE(Bytes(m3u).contains("/m/a.mp3"));
}

// The library's own writes: what the database could not store is said in French, and what
// it said it stored is there when the library is read again.
TEST_F(DiskFullTest, TheLibrarySaysItIsFullAndKeepsWhatItStored) {
    QStringList stored;
    const auto store = [&](int i) {
        const QString path = QStringLiteral("/m/%1 %2.mp3").arg(i).arg(QString(200, QLatin1Char('x')));
        if (!UpsertTrack({path, QStringLiteral("T"), {}, {}, 1}, 1))
            return false;
        stored << path;
        return true;
    };
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(store(i));
    FillDisk();
    for (int i = 50; i < 20000; ++i) {
        if (!store(i))
            break;
    }
    ASSERT_LT(stored.size(), 20000) << "the disk never filled";
    // The text the import's box shows.
    EXPECT_EQ(DatabaseError(UpsertConnection),
              "Disque plein : la bibliothèque ne peut pas être enregistrée (database or disk is full)");
    FreeDisk();
    CloseLibraryDatabase();
    OpenLibraryDatabaseShowingErrors();
    QStringList listed = ListedPaths(LibraryRowsQuery(QStringLiteral("artist")));
    listed.sort();
    stored.sort();
    EXPECT_EQ(listed, stored);
}

// A library on a disk that has become read-only: it lists, and each change says why not.
TEST_F(DiskFullTest, ALibraryOnAReadOnlyDiskOpensForReading) {
    ASSERT_TRUE(UpsertTrack({QStringLiteral("/m/a.mp3"), QStringLiteral("A"), QStringLiteral("Artiste"), {}, 1}, 1));
    ASSERT_TRUE(CreatePlaylist(QStringLiteral("Liste")));
    CloseLibraryDatabase();
    const QByteArray library = Bytes(LibraryDatabasePath());
    SetDiskReadOnly(true);
    {
        test::DialogScript script;
        script.message(QStringLiteral("Bibliothèque"),
                       QStringLiteral("La bibliothèque est ouverte en lecture seule (disque en lecture seule) : "
                                      "elle se lit et se joue, mais aucune modification n'y sera enregistrée."));
        OpenLibraryDatabaseShowingErrors();
    }
    EXPECT_EQ(ListedPaths(LibraryRowsQuery(QStringLiteral("artist"))), QStringList{"/m/a.mp3"});
    EXPECT_EQ(SelectPlaylistId(QStringLiteral("Liste")), 1);
    {
        test::DialogScript script;
        script.message(QStringLiteral("Erreur SQL"),
                       QStringLiteral("La bibliothèque est en lecture seule (disque en lecture seule) : la "
                                      "modification n'est pas enregistrée (attempt to write a readonly database)"));
        EXPECT_FALSE(CreatePlaylist(QStringLiteral("Nouvelle")));
    }
    EXPECT_FALSE(UpsertTrack({QStringLiteral("/m/b.mp3"), {}, {}, {}, -1}, 1));
    CloseLibraryDatabase();
    SetDiskReadOnly(false);
    EXPECT_EQ(Bytes(LibraryDatabasePath()), library);
    OpenLibraryDatabaseShowingErrors();
    EXPECT_EQ(ListedPaths(LibraryRowsQuery(QStringLiteral("artist"))), QStringList{"/m/a.mp3"});
}

// A library opened on a disk already full: it still lists, and says why nothing is saved.
TEST_F(DiskFullTest, ALibraryOnAFullDiskStillLists) {
    ASSERT_TRUE(UpsertTrack({QStringLiteral("/m/a.mp3"), QStringLiteral("A"), QStringLiteral("Artiste"), {}, 1}, 1));
    CloseLibraryDatabase();
    const QByteArray library = Bytes(LibraryDatabasePath());
    FillDisk();
    {
        test::DialogScript script;
        script.message(QStringLiteral("Bibliothèque"),
                       QStringLiteral("La bibliothèque est ouverte en lecture seule (disque plein) : elle se lit et se "
                                      "joue, mais aucune modification n'y sera enregistrée."));
        OpenLibraryDatabaseShowingErrors();
    }
    EXPECT_EQ(ListedPaths(LibraryRowsQuery(QStringLiteral("artist"))), QStringList{"/m/a.mp3"});
    EXPECT_FALSE(UpsertTrack({QStringLiteral("/m/b.mp3"), {}, {}, {}, -1}, 1));
    EXPECT_EQ(DatabaseError(UpsertConnection),
              QStringLiteral("La bibliothèque est en lecture seule (disque plein) : la modification n'est pas "
                             "enregistrée (attempt to write a readonly database)"));
    CloseLibraryDatabase();
    EXPECT_EQ(Bytes(LibraryDatabasePath()), library);
}

}  // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    disk = home.path() + QStringLiteral("/disk");
    QDir().mkpath(disk);
    noDisk = MountSmallDisk(disk);
    // The data folder and the folder the player starts in (its favourites) are on the disk.
    qputenv("XDG_DATA_HOME", QFile::encodeName(disk + QStringLiteral("/data")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path() + QStringLiteral("/run")));
    QDir::setCurrent(disk);
    QApplication app(argc, argv);
    tk::LimitWaitForEvents(250);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    CloseLibraryDatabase();
    if (noDisk.isEmpty())
        ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH);
    return result;
}
