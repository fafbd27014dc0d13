// Killing the player in the middle of a folder import loses no committed row and
// leaves a sound database.
#include "audio_fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

QStringList Column(sqlite3 *db, const char *sql) {
    QStringList values;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK)
        while (sqlite3_step(statement) == SQLITE_ROW)
            values << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    return values;
}

}  // namespace

TEST(KillDuringImport, CommittedRowsSurviveAndTheFileIsSound) {
    constexpr int kFiles = 4000;
    constexpr int kKillAfter = 300;
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString music = work.filePath(QStringLiteral("music"));
    ASSERT_TRUE(QDir().mkpath(music + QStringLiteral("/a/b")));
    const QString tone = work.filePath(QStringLiteral("tone.mp3"));
    ASSERT_TRUE(fixtures::MakeTone(tone, {"Title", "Artist", "Album"}));
    for (int i = 0; i < kFiles; ++i)
        ASSERT_TRUE(QFile::copy(tone, QStringLiteral("%1/%2/track %3'.mp3")
                                          .arg(music, i % 2 ? QStringLiteral("a") : QStringLiteral("a/b"))
                                          .arg(i)));

    QProcess worker;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), work.filePath(QStringLiteral("data")));
    worker.setProcessEnvironment(environment);
    worker.start(QStringLiteral(IMPORT_WORKER), {music});
    ASSERT_TRUE(worker.waitForStarted());

    const QString library = work.filePath(QStringLiteral("data/Ondelys/bibliotheque.db"));
    QStringList committed;
    QElapsedTimer clock;
    clock.start();
    while (committed.size() < kKillAfter && clock.elapsed() < 60000 && worker.state() == QProcess::Running) {
        if (QFile::exists(library)) {
            sqlite3 *reader = nullptr;
            if (sqlite3_open_v2(QFile::encodeName(library).constData(), &reader, SQLITE_OPEN_READONLY, nullptr) ==
                SQLITE_OK)
                committed = Column(reader, "SELECT path FROM tracks");
            sqlite3_close(reader);
        }
        QThread::msleep(2);
    }
    ASSERT_EQ(worker.state(), QProcess::Running) << "the import ended before it could be killed";
    ::kill(pid_t(worker.processId()), SIGKILL);
    ASSERT_TRUE(worker.waitForFinished(10000));
    EXPECT_EQ(worker.exitStatus(), QProcess::CrashExit);
    ASSERT_GE(committed.size(), kKillAfter);

    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(library).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(Column(db, "PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
    const QStringList after = Column(db, "SELECT path FROM tracks");
    sqlite3_close(db);
    const QSet<QString> kept(after.begin(), after.end());
    for (const QString &path : committed)
        EXPECT_TRUE(kept.contains(path)) << path.toStdString();
    EXPECT_LT(after.size(), kFiles);
}
