// A library of damaged files imported end to end: the import finishes, the good
// files are in the library with their tags, the damaged ones are stored without
// tags or skipped, and files that stop being files meanwhile are skipped.
#include "audio_fixtures.h"
#include "library_test_fixture.h"
#include "progress_watcher.h"

#include "library/import_commands.h"
#include "library/tag_library.h"
#include "scripted_dialogs.h"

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

QByteArray BigEndian32(quint32 v) {
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

QByteArray LittleEndian32(quint32 v) {
    const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    return QByteArray(bytes, 4);
}

// Flips bits all over the first 64 bytes, where every format keeps its header.
QByteArray FlipHeader(QByteArray bytes) {
    for (int i = 0; i < 64 && i < bytes.size(); i += 3)
        bytes[i] = char(bytes[i] ^ (1 << (i % 8)));
    return bytes;
}

// The four-byte size that comes `before` bytes ahead of `marker`, replaced by `size`.
QByteArray ClaimSize(QByteArray bytes, const QByteArray &marker, int before, const QByteArray &size) {
    const qsizetype at = bytes.indexOf(marker);
    if (at >= before)
        bytes.replace(at - before, 4, size);
    return bytes;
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
    QMap<QString, QByteArray> damaged;
    for (const QString &format : formats) {
        damaged["truncated." + format] = good[format].left(good[format].size() * 2 / 5);
        damaged["zeros." + format] = QByteArray(good[format].size(), '\0');
        damaged["flipped." + format] = FlipHeader(good[format]);
    }
    // Sizes that claim gigabytes: an ID3v2 tag, one of its frames, an MP4 atom, a WAV
    // chunk, an Ogg comment block.
    damaged["huge_tag.mp3"] = ClaimSize(good["mp3"], "ID3", -6, QByteArray("\x7f\x7f\x7f\x7f", 4));
    damaged["huge_frame.mp3"] = fixtures::Id3v24Tag({{"TIT2", "\x03" "Titre"}}).replace(14, 4, "\x7f\x7f\x7f\x7f") +
                                good["mp3"].mid(good["mp3"].indexOf("\xff\xfb"));
    damaged["huge_atom.m4a"] = ClaimSize(good["m4a"], "moov", 4, BigEndian32(0xfffffff0));
    damaged["huge_chunk.wav"] = good["wav"] + "LIST" + LittleEndian32(0xfffffff0) + QByteArray(64, 'x');
    damaged["huge_comment.ogg"] = ClaimSize(good["ogg"], "\x03vorbis", -7, LittleEndian32(0xfffffff0));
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
