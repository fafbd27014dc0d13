// Killing the player (SIGKILL, at a random moment) while it writes one of its
// files leaves that file with its old or its new content, never empty or half
// written, and the library database sound with every committed row.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <sqlite3.h>

namespace {

constexpr int kKills = 20;
// Tracks in the library whose migration is killed: about as long to migrate as the kill's window.
constexpr int kBigLibrary = 15000;

QStringList Column(const QString &file, const char *sql) {
    QStringList values;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW)
                values << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        else
            values << QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return values;
}

QByteArray Bytes(const QString &file) {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// A library of `tracks` tracks under `folder`, playlist "A" holding all of them
// and "B" every other one, made once and copied into each run.
QString MakeLibrary(const QString &file, const QString &folder, int tracks) {
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    QString script = QStringLiteral(
        "PRAGMA journal_mode=WAL;"
        "CREATE TABLE tracks (path TEXT PRIMARY KEY,artist TEXT,title TEXT,album TEXT,duration TEXT,modified INTEGER);"
        "CREATE TABLE playlists (id INTEGER PRIMARY KEY AUTOINCREMENT,name TEXT UNIQUE);"
        "CREATE TABLE playlist_tracks (playlist_id INTEGER,track_path TEXT);"
        "INSERT INTO playlists(name) VALUES('A'),('B');"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i+1<%1)"
        " INSERT INTO tracks SELECT '%2/track '||i||'.mp3','Artiste '||(i % 37),'Titre '||i,'Album','03:00',0 FROM n;"
        "INSERT INTO playlist_tracks SELECT 1,path FROM tracks;"
        "INSERT INTO playlist_tracks SELECT 2,path FROM tracks WHERE rowid % 2 = 0;")
                         .arg(tracks)
                         .arg(folder);
    char *error = nullptr;
    sqlite3_exec(db, script.toUtf8().constData(), nullptr, nullptr, &error);
    const QString message = error ? QString::fromUtf8(error) : QString();
    sqlite3_free(error);
    sqlite3_close(db);
    return message;
}

class KillTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        templates_ = new QTemporaryDir;
        ASSERT_EQ(MakeLibrary(templates_->filePath("a.db"), QStringLiteral("/music"), 3000), QString());
        ASSERT_EQ(MakeLibrary(templates_->filePath("b.db"), QStringLiteral("/other"), 1200), QString());
        // Large enough for its migration to outlast the kill's window.
        ASSERT_EQ(MakeLibrary(templates_->filePath("big.db"), QStringLiteral("/big"), kBigLibrary), QString());
    }
    static void TearDownTestSuite() {
        delete templates_;
        templates_ = nullptr;
    }

    void SetUp() override {
        const unsigned seed = std::random_device{}();
        random_.seed(seed);
        RecordProperty("seed", int(seed));
        SCOPED_TRACE(seed);
    }

    // A fresh work folder with the data folder inside, holding library `a` or `b` when asked.
    std::unique_ptr<QTemporaryDir> Workspace(const char *library = nullptr) {
        auto work = std::make_unique<QTemporaryDir>();
        QDir().mkpath(work->filePath("data/Ondelys"));
        if (library)
            QFile::copy(templates_->filePath(library), LibraryIn(*work));
        return work;
    }
    static QString LibraryIn(const QTemporaryDir &work) { return work.filePath("data/Ondelys/bibliotheque.db"); }
    static QString Template(const char *name) { return templates_->filePath(name); }

    // The library and, when the run got to write it, `copy`: each checked to pass
    // SQLite's integrity check.
    static QStringList SoundDatabases(const QTemporaryDir &work, const char *copy) {
        QStringList files{LibraryIn(work)};
        if (QFile::exists(work.filePath(copy)))
            files << work.filePath(copy);
        for (const QString &file : files) {
            EXPECT_EQ(Column(file, "PRAGMA integrity_check"), QStringList{"ok"}) << file.toStdString();
        }
        return files;
    }

    // Runs the worker, lets it write for a random time after it is ready, kills
    // it and gives what it printed.
    QByteArray RunAndKill(const char *mode, const QTemporaryDir &work) {
        QProcess worker;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), work.filePath("data"));
        worker.setProcessEnvironment(environment);
        worker.start(QStringLiteral(WRITE_WORKER), {QString::fromLatin1(mode), work.path()});
        EXPECT_TRUE(worker.waitForStarted());
        QByteArray printed;
        while (!printed.contains("ready\n") && worker.waitForReadyRead(20000))
            printed += worker.readAllStandardOutput();
        EXPECT_TRUE(printed.contains("ready\n")) << mode << ": " << worker.readAllStandardError().toStdString();
        QThread::usleep(std::uniform_int_distribution<int>(0, 120000)(random_));
        EXPECT_EQ(worker.state(), QProcess::Running) << mode << " stopped by itself";
        ::kill(pid_t(worker.processId()), SIGKILL);
        EXPECT_TRUE(worker.waitForFinished(10000));
        return printed + worker.readAllStandardOutput();
    }

    std::mt19937 random_;
    static QTemporaryDir *templates_;
};

QTemporaryDir *KillTest::templates_ = nullptr;

TEST_F(KillTest, FilesWrittenWholeHoldTheirOldOrNewContent) {
    struct Case {
        const char *mode;
        const char *library;  // laid down before the run, if any
        const char *target;   // inside the work folder
        bool mayBeMissing;    // killed before the first write of the loop
    };
    const Case cases[] = {
        {"settings", nullptr, "data/Ondelys/Ondelys.ini", false},
        {"radio-settings", nullptr, "data/Ondelys/Ondelysradio.ini", false},
        {"m3u-export", "a.db", "export.m3u", true},
    };
    for (const Case &c : cases) {
        for (int run = 0; run < kKills; ++run) {
            SCOPED_TRACE(testing::Message() << c.mode << " run " << run);
            auto work = Workspace(c.library);
            RunAndKill(c.mode, *work);
            const QByteArray a = Bytes(work->filePath("ref-a")), b = Bytes(work->filePath("ref-b"));
            ASSERT_FALSE(a.isEmpty());
            ASSERT_NE(a, b);
            const QString target = work->filePath(c.target);
            if (c.mayBeMissing && !QFile::exists(target))
                continue;
            const QByteArray got = Bytes(target);
            EXPECT_TRUE(got == a || got == b) << got.size() << " bytes, against " << a.size() << " or " << b.size();
        }
    }
}

TEST_F(KillTest, PlaylistRowsCommittedBeforeTheKillAreKept) {
    for (int run = 0; run < kKills; ++run) {
        SCOPED_TRACE(run);
        auto work = Workspace();
        const QList<QByteArray> printed = RunAndKill("playlist-rows", *work).split('\n');
        int committed = -1;
        for (const QByteArray &line : printed) {
            bool number = false;
            const int n = line.toInt(&number);
            if (number)
                committed = n;
        }
        const QString library = LibraryIn(*work);
        EXPECT_EQ(Column(library, "PRAGMA integrity_check"), QStringList{"ok"});
        EXPECT_EQ(Column(library, "SELECT name FROM playlists"), QStringList{"Tuée"});
        const QStringList rows = Column(library, "SELECT track_path FROM playlist_tracks");
        const QSet<QString> kept(rows.begin(), rows.end());
        for (int i = 0; i <= committed; ++i) {
            ASSERT_TRUE(kept.contains(QStringLiteral("/music/track %1.mp3").arg(i))) << i << " of " << committed;
        }
        EXPECT_LE(rows.size(), committed + 2);  // the insert under way when killed may have committed
    }
}

TEST_F(KillTest, LibraryBackupIsAWholeCopy) {
    for (int run = 0; run < kKills; ++run) {
        SCOPED_TRACE(run);
        auto work = Workspace("a.db");
        RunAndKill("backup", *work);
        for (const QString &file : SoundDatabases(*work, "backup.db")) {
            const QStringList count = Column(file, "SELECT count(*) FROM tracks");
            EXPECT_TRUE(count == QStringList{"3000"} || count == QStringList{"3001"})
                << file.toStdString() << ": " << count.join(',').toStdString();
            EXPECT_EQ(Column(file, "SELECT count(*) FROM playlist_tracks"), QStringList{"4500"});
        }
    }
}

TEST_F(KillTest, ReplacedLibraryIsTheOldOrTheNewOneWhole) {
    const QStringList a = Column(Template("a.db"), "SELECT path FROM tracks ORDER BY path");
    const QStringList b = Column(Template("b.db"), "SELECT path FROM tracks ORDER BY path");
    ASSERT_EQ(a.size(), 3000);
    ASSERT_EQ(b.size(), 1200);
    for (int run = 0; run < kKills; ++run) {
        SCOPED_TRACE(run);
        auto work = Workspace("a.db");
        QFile::copy(Template("a.db"), work->filePath("ref-a"));
        QFile::copy(Template("b.db"), work->filePath("ref-b"));
        RunAndKill("replacement", *work);
        for (const QString &file : SoundDatabases(*work, "data/Ondelys/bibliotheque.backup")) {
            const QStringList paths = Column(file, "SELECT path FROM tracks ORDER BY path");
            EXPECT_TRUE(paths == a || paths == b) << file.toStdString() << ": " << paths.size() << " tracks";
        }
        // The chosen files are never changed.
        EXPECT_EQ(Column(work->filePath("ref-b"), "SELECT count(*) FROM tracks"), QStringList{"1200"});
    }
}

// A library of the first layout killed while start-up migrates it is left at the old
// version or the new one, each whole: every track, playlist and membership.
TEST_F(KillTest, AKilledMigrationLeavesTheOldOrTheNewLibraryWhole) {
    int migrated = 0;
    for (int run = 0; run < kKills; ++run) {
        SCOPED_TRACE(run);
        auto work = Workspace("big.db");
        const bool done = RunAndKill("migration", *work).contains("migrated\n");
        const QString library = LibraryIn(*work);
        EXPECT_EQ(Column(library, "PRAGMA integrity_check"), QStringList{"ok"});
        const QStringList version = Column(library, "PRAGMA user_version");
        // 0 and 1 are the first layout (1 only names it), 2 the new one, 3 with the measures.
        EXPECT_TRUE(version == QStringList{"0"} || version == QStringList{"1"} || version == QStringList{"2"} ||
                    version == QStringList{"3"})
            << version.join(',').toStdString();
        if (done) {
            EXPECT_EQ(version, QStringList{"3"});
        }
        migrated += version == QStringList{"3"};
        const QString tracks = QString::number(kBigLibrary);
        EXPECT_EQ(Column(library, "SELECT count(*) FROM tracks"), QStringList{tracks});
        EXPECT_EQ(Column(library, "SELECT count(*) FROM tracks WHERE duration IN ('03:00', 180)"), QStringList{tracks});
        EXPECT_EQ(Column(library, "SELECT count(*) FROM playlist_tracks"),
                  QStringList{QString::number(kBigLibrary * 3 / 2)});
        EXPECT_EQ(Column(library, "SELECT group_concat(name) FROM playlists"), QStringList{"A,B"});
    }
    RecordProperty("migrated", migrated);
}

}  // namespace
