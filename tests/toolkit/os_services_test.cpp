/*
 * Runs the pattern, clipboard, file and runtime-folder services on small inputs and real temporary
 * files, and compares the answers with what was put there. The file cases first build a state on
 * disk through Write, then ask the service about it. The runtime-folder and single-instance cases
 * both steer the service through one environment variable, which their fixture puts back
 * afterwards. Inode numbers tell a file left alone from one replaced under the same name.
 */
#include "app/engine_images.h"
#include "base/file_pattern.h"
#include "base/os_services.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// WriteOnly empties an existing file but keeps its inode. The bytes are flushed when f is
// destroyed, so a caller can read them at once.
void Write(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

ino_t Inode(const QString &path) {
    struct stat st {};
    stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}

TEST(FilePattern, PlayerPatternsBecomeQtNameFilters) {
    EXPECT_EQ(base::QtNameFilters("Audio (*.mp3;*.wav;*.m4a;*.ogg)|*.mp3;*.wav;*.m4a;*.ogg").toStdString(),
              "Audio (*.mp3 *.wav *.m4a *.ogg)");
    EXPECT_EQ(base::QtNameFilters("Database (*.db)|*.db").toStdString(), "Database (*.db)");
    // Labels and patterns alternate between the bars, so four parts make two filters, joined by
    // two semicolons. A label without a pattern of its own gets one in parentheses.
    EXPECT_EQ(base::QtNameFilters("M3U (*.m3u)|*.m3u|Tout|*.*").toStdString(), "M3U (*.m3u);;Tout (*.*)");
}

TEST(Clipboard, UriListsGiveTheLocalFilesTheyName) {
    struct Case {
        const char *uriList;
        QStringList files;
    };
    const Case cases[] = {
        {"file:///home/a%20b.mp3\r\nfile:///home/Dossier\r\n", {"/home/a b.mp3", "/home/Dossier"}},
        {"# a comment line\r\nfile:///caf%C3%A9.ogg\r\n", {"/caf\u00e9.ogg"}},
        // Not local files: other schemes, and a name holding a NUL no file can have.
        {"http://example.com/x.mp3\r\nfile:///a%00b.mp3\r\nfile:///ok.wav", {"/ok.wav"}},
        {"", {}},
    };
    for (const Case &c : cases) {
        QMimeData data;
        data.setData(QStringLiteral("text/uri-list"), c.uriList);
        EXPECT_EQ(base::LocalFilesOf(data), c.files) << c.uriList;
    }
}

TEST(Files, StampSizeAndListing) {
    QTemporaryDir dir;
    const QString file = dir.filePath("a.mp3");
    Write(file, "abc");
    QDir().mkdir(dir.filePath("sub"));
    EXPECT_EQ(base::FileSize(file), 3);
    EXPECT_EQ(base::FileSize(dir.filePath("sub")), -1);
    EXPECT_EQ(base::FileSize(dir.filePath("none")), -1);
    EXPECT_EQ(base::FileStamp(dir.filePath("none")), 0);

    QDateTime when(QDate(2024, 7, 1), QTime(12, 30, 15));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    f.close();
    // The stamp is the wall clock read as if it were UTC: two hours ahead, 12:30:15 is 10:30:15
    // UTC, and adding 7200 seconds gives 12:30:15 again.
    const int64_t local = when.toSecsSinceEpoch() + when.offsetFromUtc();
    EXPECT_EQ(base::FileStamp(file), local) << "seconds since 1970 of the local clock";
    EXPECT_EQ(base::FileStamp(file + "/"), local) << "trailing separators are ignored";

    auto entries = base::ListFolder(dir.path());
    ASSERT_EQ(entries.size(), 2u);
    for (const auto &e : entries)
        EXPECT_EQ(e.isFolder, e.name == "sub");
    EXPECT_TRUE(base::ListFolder(dir.filePath("none")).empty());
}

TEST(Files, CopyReplacesTheTargetAndReportsFailures) {
    QTemporaryDir dir;
    Write(dir.filePath("from"), "new");
    Write(dir.filePath("to"), "old content");
    QString error;
    EXPECT_TRUE(base::CopyFile(dir.filePath("from"), dir.filePath("to"), &error));
    QFile to(dir.filePath("to"));
    ASSERT_TRUE(to.open(QIODevice::ReadOnly));
    EXPECT_EQ(to.readAll(), "new");
    EXPECT_FALSE(base::CopyFile(dir.filePath("missing"), dir.filePath("to"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(base::CopyFile(dir.filePath("from"), dir.filePath("no/such/folder/x"), &error));
}

class RuntimeFolder : public testing::Test {
protected:
    void SetUp() override { saved = qgetenv("XDG_RUNTIME_DIR"); }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", saved); }
    QByteArray saved;
    QTemporaryDir dir;
};

TEST_F(RuntimeFolder, IsPrivateAndRefusesAFolderOthersCanWrite) {
    // This folder does not exist yet, so the call has to create both it and the one below it.
    const QString runtime = dir.filePath("run");
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    const QString folder = base::PrivateRuntimeFolder();
    EXPECT_EQ(folder, runtime + "/ondelys");
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    chmod(QFile::encodeName(folder).constData(), 0777);
    EXPECT_TRUE(base::PrivateRuntimeFolder().isEmpty()) << "a folder others can write is never trusted";
    chmod(QFile::encodeName(folder).constData(), 0700);
    QDir().rmdir(folder);
    // The link leads to a temporary folder that is itself 0700, so the mode alone would pass and
    // only being a link can cause the refusal.
    ASSERT_TRUE(QFile::link(dir.path(), folder));
    EXPECT_TRUE(base::PrivateRuntimeFolder().isEmpty()) << "nor a link";
}

TEST_F(RuntimeFolder, OneInstanceHoldsTheLock) {
    qputenv("XDG_RUNTIME_DIR", dir.filePath("run").toUtf8());
    ASSERT_TRUE(base::AcquireSingleInstance());
    pid_t child = fork();
    // The child reports through its exit code, 0 when the lock was refused. _exit skips
    // destructors, which would otherwise delete the temporary folder while the parent still uses
    // it.
    if (child == 0)
        _exit(base::AcquireSingleInstance() ? 1 : 0);
    // Should waitpid fail, -1 stays and does not count as a normal exit, so the test fails.
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a second process must not get the lock";
}

TEST(EngineImages, EqualFilesAreKeptOthersReplacedByRename) {
    QTemporaryDir dir;
    // The literal is split because the E would otherwise be read as another hex digit of the
    // escape.
    const QByteArray image("\x7f" "ELF image bytes");
    const QString path = dir.filePath("lib.so");
    ASSERT_TRUE(PlaceVerifiedFile(dir.path(), "lib.so", image));
    const ino_t first = Inode(path);
    ASSERT_TRUE(PlaceVerifiedFile(dir.path(), "lib.so", image));
    EXPECT_EQ(Inode(path), first) << "a file holding the same bytes is kept as it is";

    Write(path, "tampered");
    // Write kept the inode, so a different one later proves a replacement. The open handle also
    // keeps the old inode in use, so its number cannot be given to the new file.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));  // as another instance holding it loaded
    ASSERT_TRUE(PlaceVerifiedFile(dir.path(), "lib.so", image));
    EXPECT_NE(Inode(path), first);
    EXPECT_EQ(old.readAll(), "tampered") << "the copy in use is not rewritten in place";
    QFile now(path);
    ASSERT_TRUE(now.open(QIODevice::ReadOnly));
    EXPECT_EQ(now.readAll(), image);

    EXPECT_FALSE(PlaceVerifiedFile(dir.filePath("missing"), "lib.so", image));
    EXPECT_FALSE(PlaceVerifiedFile(QString(), "lib.so", image));
}

}  // namespace
