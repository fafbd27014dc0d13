// A library of damaged files imported end to end: the import finishes, the good
// files are in the library with their tags, the damaged ones are stored without
// tags or skipped, and files that stop being files meanwhile are skipped.
#include "audio_fixtures.h"
#include "library_test_fixture.h"
#include "progress_watcher.h"

#include "library/tag_library.h"
#include "scripted_dialogs.h"
#include "ui/library/import_commands.h"

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QWidget>
#include <functional>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Read(const QString &path) {
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Runs an action once, when the import progress window shows: the folder has been
// walked and no file has been read yet.
class AfterTheWalk : public QObject {
public:
    explicit AfterTheWalk(std::function<void()> action) : action_(std::move(action)) {
        qApp->installEventFilter(this);
    }
    ~AfterTheWalk() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *object, QEvent *event) override {
        if (action_ && event->type() == QEvent::Show && object->isWidgetType() &&
            static_cast<QWidget *>(object)->windowTitle() == QStringLiteral("Importation de la bibliothèque")) {
            std::exchange(action_, nullptr)();
        }
        return false;
    }

private:
    std::function<void()> action_;
};

}  // namespace

class DamagedImportTest : public LibraryTest {
protected:
    QString Row(const QString &name) {
        const QStringList rows =
            Query(QStringLiteral("SELECT title || '|' || artist FROM tracks WHERE path='%1'").arg(musicFile(name)));
        return rows.isEmpty() ? QStringLiteral("<none>") : rows.front();
    }
};

TEST_F(DamagedImportTest, TheImportEndsWithTheGoodFilesAndNothingHangs) {
    const QStringList formats{"mp3", "ogg", "m4a", "wav"};
    QMap<QString, QByteArray> good;
    for (const QString &format : formats) {
        const QString path = musicFile("good." + format);
        ASSERT_TRUE(fixtures::MakeTone(path, {"Bon " + format, "Artiste", "Album"}));
        good[format] = Read(path);
    }
    // Each damaged file is stored (without tags where they cannot be read) or skipped; none is lost track of.
    const QMap<QString, QByteArray> damaged = fixtures::DamagedCopies(good);
    for (auto it = damaged.cbegin(); it != damaged.cend(); ++it)
        ASSERT_TRUE(fixtures::WriteFile(musicFile(it.key()), it.value())) << it.key().toStdString();
    // Files the walk finds that are something else by the time they are read.
    const QStringList swapped{"pipe.mp3", "folder.ogg", "vanished.wav"};
    for (const QString &name : swapped)
        ASSERT_TRUE(QFile::copy(musicFile("good.mp3"), musicFile(name)));
    AfterTheWalk swap([&] {
        for (const QString &name : swapped)
            QFile::remove(musicFile(name));
        ::mkfifo(QFile::encodeName(musicFile("pipe.mp3")).constData(), 0600);
        QDir().mkpath(musicFile("folder.ogg"));
    });

    ProgressWatcher progress;
    {
        test::DialogScript script;
        script.folder(QStringLiteral("Choisir dossier"), musicFolder());
        script.yesNo(QStringLiteral("Scan"), QStringLiteral("Scanner également les sous-dossiers ?"), false);
        ImportFolderCommand();
    }
    const int walked = int(formats.size() + damaged.size() + swapped.size());
    EXPECT_EQ(progress.counts.back(), QStringLiteral("%1 / %1").arg(walked));
    for (const QString &format : formats)
        EXPECT_EQ(Row("good." + format), "Bon " + format + "|Artiste");
    for (auto it = damaged.cbegin(); it != damaged.cend(); ++it)
        EXPECT_NE(Row(it.key()), QStringLiteral("<none>")) << it.key().toStdString();
    for (const QString &name : swapped)
        EXPECT_EQ(Row(name), QStringLiteral("<none>")) << name.toStdString();
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM tracks")),
              QStringList{QString::number(formats.size() + damaged.size())});
    EXPECT_EQ(Query(QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
}

// The tag reader is handed names it checked a while ago: one that has become a pipe
// or a folder gives no tags at once instead of waiting for a writer.
TEST_F(DamagedImportTest, TagsOfWhatIsNoLongerAFileAreNotRead) {
    const QString pipe = musicFile("pipe.mp3"), folder = musicFile("folder.mp3");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString &path : {pipe, folder}) {
        auto read = std::async(std::launch::async, [&] { return ReadFileTags(path); });
        if (read.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
            // Give the blocked reader its end of file so the test can end.
            ::close(::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK));
            ADD_FAILURE() << path.toStdString() << " was opened and waited on";
        }
        EXPECT_FALSE(read.get().opened) << path.toStdString();
    }
}
