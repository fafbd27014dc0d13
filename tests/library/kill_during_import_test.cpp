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

// Waits until `pid` is stopped by a signal (its state in /proc reads T); false once it is gone
// or after 10 s.
bool WaitStopped(pid_t pid) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        // "PID (NAME) STATE ...": the name may hold blanks and brackets, the state follows the last ')'.
        const QByteArray line = stat.readAll();
        const qsizetype end = line.lastIndexOf(')');
        if (end < 0 || end + 2 >= line.size())
            return false;
        const char state = line[end + 2];
        if (state == 'T' || state == 't')
            return true;
        if (state == 'Z' || state == 'X')
            return false;
        QThread::usleep(200);
    }
    return false;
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
    const pid_t pid = pid_t(worker.processId());
    // The import commits by time, not by rows: on a fast machine one commit may hold most of the
    // folder, and the import end between a read and the kill. So the worker runs in short turns,
    // stopped while the library is read: what is read is all it committed, and the kill comes
    // before it can go on.
    QStringList committed;
    QElapsedTimer clock;
    clock.start();
    while (committed.size() < kKillAfter && clock.elapsed() < 60000) {
        ASSERT_EQ(::kill(pid, SIGCONT), 0);
        QThread::msleep(2);
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        ASSERT_TRUE(WaitStopped(pid)) << "the worker ended before it could be killed";
        if (QFile::exists(library)) {
            sqlite3 *reader = nullptr;
            if (sqlite3_open_v2(QFile::encodeName(library).constData(), &reader, SQLITE_OPEN_READONLY, nullptr) ==
                SQLITE_OK)
                committed = Column(reader, "SELECT path FROM tracks");
            sqlite3_close(reader);
        }
    }
    ::kill(pid, SIGKILL);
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
