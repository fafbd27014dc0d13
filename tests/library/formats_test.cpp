// The formats beyond MP3, M4A, WAV and Ogg Vorbis, and the whole tags of every format: each
// file made at test time with its tags written by the test, imported one by one and by a
// folder walk, with the same row both ways, and exported to M3U and read back.
#include "audio_fixtures.h"
#include "library_test_fixture.h"
#include "scripted_dialogs.h"

#include "library/folder_import.h"
#include "library/statements.h"
#include "library/tag_library.h"
#include "library/track_import.h"
#include "playlists/m3u_transfer.h"
#include "ui/library/import_commands.h"

#include <QTemporaryDir>
#include <cmath>

namespace {

using Tags = std::vector<std::pair<QString, QString>>;

const QString kTitle = QStringLiteral("Été à 東京 — Ωμέγα");

// What every file carries but its gains, in each format's own keys.
Tags CommonTags(const QString &albumArtistKey = QStringLiteral("album_artist")) {
    return {{QStringLiteral("title"), kTitle},
            {QStringLiteral("artist"), QStringLiteral("Ólöf Ærnadóttir")},
            {QStringLiteral("album"), QStringLiteral("Чайка")},
            {albumArtistKey, QStringLiteral("Divers Artistes")},
            {QStringLiteral("track"), QStringLiteral("3/12")},
            {QStringLiteral("disc"), QStringLiteral("2/3")},
            {QStringLiteral("date"), QStringLiteral("2009-05-01")},
            {QStringLiteral("genre"), QStringLiteral("Musique du monde")}};
}

Tags ReplayGains() {
    return {{QStringLiteral("REPLAYGAIN_TRACK_GAIN"), QStringLiteral("-6.50 dB")},
            {QStringLiteral("REPLAYGAIN_TRACK_PEAK"), QStringLiteral("0.950000")},
            {QStringLiteral("REPLAYGAIN_ALBUM_GAIN"), QStringLiteral("+1.25 dB")},
            {QStringLiteral("REPLAYGAIN_ALBUM_PEAK"), QStringLiteral("0.988")}};
}

Tags With(Tags tags, const Tags &more) {
    tags.insert(tags.end(), more.begin(), more.end());
    return tags;
}

struct Case {
    const char *name;
    Tags tags;
    // Expected gains (NaN: none); the WAV's INFO chunk has no field for them.
    double trackGain, trackPeak, albumGain, albumPeak;
    bool hasDisc;  // INFO has no disc number either
};

std::vector<Case> Cases() {
    return {
        {"un.flac", With(CommonTags(), ReplayGains()), -6.5, 0.95, 1.25, 0.988, true},
        // R128: Q7.8 dB against -23 LUFS; -1280 is -5 dB, i.e. 0 dB against ReplayGain's -18.
        {"deux.opus",
         With(CommonTags(), {{QStringLiteral("R128_TRACK_GAIN"), QStringLiteral("-1280")},
                             {QStringLiteral("R128_ALBUM_GAIN"), QStringLiteral("256")}}),
         0.0, NAN, 6.0, NAN, true},
        {"trois.aiff", With(CommonTags(), ReplayGains()), -6.5, 0.95, 1.25, 0.988, true},
        {"quatre.wav", CommonTags(), NAN, NAN, NAN, NAN, false},
        {"cinq.wv", With(CommonTags(QStringLiteral("Album Artist")), ReplayGains()), -6.5, 0.95, 1.25, 0.988, true},
        {"six.oga", With(CommonTags(), ReplayGains()), -6.5, 0.95, 1.25, 0.988, true},
    };
}

void ExpectGain(double got, double expected, const char *what) {
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(got)) << what << " " << got;
    else
        EXPECT_NEAR(got, expected, 1e-6) << what;
}

class FormatsTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        for (const Case &c : Cases()) {
            paths_ << musicFile(QString::fromLatin1(c.name));
            ASSERT_TRUE(fixtures::MakeTaggedTone(paths_.back(), c.tags)) << c.name;
        }
    }
    // Every column of the files' rows, in path order.
    static QStringList StoredRows(const QString &folder) {
        return Query(QStringLiteral("SELECT path,artist,title,album,duration,album_artist,track_number,disc_number,year,"
                                    "genre,quote(track_gain),quote(track_peak),quote(album_gain),quote(album_peak),"
                                    "missing FROM tracks WHERE path LIKE '%1/%' ORDER BY path")
                         .arg(folder));
    }
    QStringList paths_;
};

TEST_F(FormatsTest, EachFormatIsImportedWithItsWholeTags) {
    {
        test::DialogScript script;
        script.openFiles(QStringLiteral("Choisissez quelques fichiers"), paths_);
        ImportChosenFiles();
    }
    const std::vector<Case> cases = Cases();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        const std::optional<StoredTrack> track = SelectTrack(paths_[int(i)]);
        ASSERT_TRUE(track);
        EXPECT_EQ(track->title, kTitle);
        EXPECT_EQ(track->artist, QStringLiteral("Ólöf Ærnadóttir"));
        EXPECT_EQ(track->album, QStringLiteral("Чайка"));
        EXPECT_EQ(track->seconds, 2);
        const ExtraTags &extra = track->extra;
        EXPECT_EQ(QString::fromUtf8(extra.albumArtist), c.hasDisc ? QStringLiteral("Divers Artistes") : QString());
        EXPECT_EQ(extra.trackNumber, 3);
        EXPECT_EQ(extra.discNumber, c.hasDisc ? 2 : 0);
        EXPECT_EQ(extra.year, 2009);
        EXPECT_EQ(QString::fromUtf8(extra.genre), QStringLiteral("Musique du monde"));
        ExpectGain(extra.trackGain, c.trackGain, "track gain");
        ExpectGain(extra.trackPeak, c.trackPeak, "track peak");
        ExpectGain(extra.albumGain, c.albumGain, "album gain");
        ExpectGain(extra.albumPeak, c.albumPeak, "album peak");
        EXPECT_FALSE(track->missing);
    }
    // The list shows them with their four columns.
    EXPECT_EQ(ListedPaths(LibraryRowsQuery(QStringLiteral("title"))).size(), paths_.size());

    // A folder walk (its read-ahead workers) stores the very same rows.
    const QStringList oneByOne = StoredRows(musicFolder());
    ASSERT_EQ(oneByOne.size(), paths_.size());
    for (const QString &path : paths_)
        DeleteTrack(path);
    {
        FolderImport import(WalkFolder(musicFolder()), std::nullopt);
        while (!import.finished())
            import.step();
        EXPECT_EQ(import.imported(), paths_.size());
    }
    EXPECT_EQ(StoredRows(musicFolder()), oneByOne);
}

TEST_F(FormatsTest, TheFileBoxTheWalkAndTheNameCheckTakeEveryFormat) {
    for (const char *name : {"a.flac", "b.OPUS", "c.oga", "d.aif", "e.AIFF", "f.wv", "g.mp3", "h.m4a", "i.wav", "j.ogg"})
        EXPECT_TRUE(IsAudioFileName(QString::fromLatin1(name))) << name;
    for (const char *name : {"a.txt", "flac", "b.opus.part", "c.m3u"})
        EXPECT_FALSE(IsAudioFileName(QString::fromLatin1(name))) << name;
    QStringList walked = WalkFolder(musicFolder()).files;
    walked.sort();
    QStringList expected = paths_;
    expected.sort();
    EXPECT_EQ(walked, expected);
    for (const QString &extension : AudioFileExtensions())
        EXPECT_TRUE(AudioFilesFilter().contains(QStringLiteral("*.") + extension)) << extension.toStdString();
}

TEST_F(FormatsTest, ExportedToM3uAndReadBack) {
    for (const QString &path : paths_)
        ImportFile(path, std::nullopt);
    QTemporaryDir out;
    const QString list = out.filePath(QStringLiteral("formats.m3u"));
    ASSERT_EQ(WriteM3uFile(std::nullopt, list).outcome, M3uExport::Exported);
    std::optional<QStringList> read = ReadM3uFile(list);
    ASSERT_TRUE(read);
    read->sort();
    QStringList expected = paths_;
    expected.sort();
    EXPECT_EQ(*read, expected);
}

// A file of a new format that TagLib cannot read is stored without tags, as an MP3 is.
TEST_F(FormatsTest, AnUnreadableFileOfANewFormatIsStoredWithoutTags) {
    const QString broken = musicFile(QStringLiteral("cassé.flac"));
    ASSERT_TRUE(fixtures::WriteFile(broken, QByteArray(5000, '\x55')));
    ASSERT_TRUE(ImportFile(broken, std::nullopt).imported);
    const std::optional<StoredTrack> track = SelectTrack(broken);
    ASSERT_TRUE(track);
    EXPECT_EQ(track->title, QString());
    EXPECT_EQ(track->seconds, -1);
    EXPECT_EQ(track->extra.year, 0);
}

}  // namespace
