// Telling MPEG audio from bytes that only carry its name.
#include "audio_fixtures.h"

#include "library/mpeg_frames.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

namespace {

// A layer III frame header: MPEG-1, 128 kbit/s, 44.1 kHz (417 bytes), or with another rate byte.
QByteArray Frame(char rateByte = '\x90') {
    // 417 is 144 × 128000 / 44100 rounded down, the length of an unpadded frame. Two of these
    // joined put the second header exactly where the first says it should be.
    QByteArray frame(417, '\0');
    frame[0] = '\xFF', frame[1] = '\xFB', frame[2] = rateByte;
    return frame;
}

TEST(MpegFrames, TwoFramesInARowAreAudio) {
    // The fixed seed gives the same noise on every run, so the "fixed noise" case cannot pass or
    // fail by chance.
    std::mt19937 random(7);
    QByteArray noise(128 * 1024, '\0');
    for (char &c : noise)
        c = char(random());
    struct Case {
        const char *what;
        QByteArray bytes;
        bool audio;
    };
    const Case cases[] = {
        {"two frames", Frame() + Frame(), true},
        {"two frames after junk", QByteArray(1000, 'j') + Frame() + Frame(), true},
        {"one frame", Frame() + QByteArray(417, '\0'), false},
        // 48 kHz after 44.1 kHz: not the same stream.
        {"frames that disagree", Frame() + Frame('\x94'), false},
        {"bad bitrate index", Frame('\xF0') + Frame('\xF0'), false},
        {"zeros", QByteArray(128 * 1024, '\0'), false},
        {"fixed noise", noise, false},
        {"nothing", QByteArray(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HoldsMpegFrames(c.bytes), c.audio) << c.what;
}

TEST(MpegFrames, Id3v2TagSizes) {
    // 10 bytes of tag header, 10 of frame header, then 6 of content: the encoding byte and the
    // five letters of "Titre".
    EXPECT_EQ(Id3v2TagSize(fixtures::Id3v24Tag({{"TIT2", "\x03" "Titre"}})), 10 + 10 + 6);
    EXPECT_EQ(Id3v2TagSize(QByteArray("ID3\x04\x00\x10\x00\x00\x01\x00", 10)), 10 + 128 + 10);  // with a footer
    // Bytes without a tag give 0, and so does a header cut short, as in the next check. The
    // lengths are passed explicitly because the literals contain zero bytes.
    EXPECT_EQ(Id3v2TagSize(QByteArray("\xFF\xFB\x90\x00", 4)), 0);
    EXPECT_EQ(Id3v2TagSize(QByteArray("ID3")), 0);
}

TEST(MpegFrames, AnEncodedFileIsAudio) {
    QTemporaryDir dir;
    const QString path = dir.filePath("tone.mp3");
    ASSERT_TRUE(fixtures::MakeTone(path, {"Titre", "Artiste", "Album"}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Skips the tag so that the search starts at the audio. With no tag the size is 0 and the
    // whole file is examined.
    EXPECT_TRUE(HoldsMpegFrames(bytes.mid(Id3v2TagSize(bytes))));
}

}  // namespace
