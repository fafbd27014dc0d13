// Each fixture's measure through the engine's decoder, against ffmpeg's ebur128 filter on the
// same file, and where its sound starts and ends, with and without a hiss under it.
#include "analysis/measure_store.h"
#include "analysis/measuring.h"
#include "analysis/track_meter.h"
#include "audio/audio_api.h"
#include "base/os_services.h"
#include "library/database.h"
#include "library/library_paths.h"
#include "library/track_import.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <sqlite3.h>

namespace {

// Tone at 0.3 (about −12 LUFS), 1 kHz.
const QString kTone = QStringLiteral("0.3*sin(2*PI*1000*t)");
// White noise with an RMS of −50 dBFS (uniform in ±a: RMS a/√3).
const QString kHiss = QStringLiteral("0.005477*(2*random(0)-1)");

struct Fixture {
    const char *name;
    QString expr;    // of t, both channels
    double seconds;
    double start, end;  // where its sound is, seconds; end < 0: not checked
    double slack;       // how far the edges may lie from them
    bool cold, fades;
};

QString Within(double from, double to, const QString &what) {
    return QStringLiteral("if(between(t,%1,%2),%3,0)").arg(from).arg(to).arg(what);
}

std::vector<Fixture> Fixtures() {
    // Silence 3 s before and 8 s after: the sound lies in [3, 13).
    const QString body = Within(3, 13, kTone);
    // A cold start: at full level from its first sample, at 2 s.
    const QString cold = Within(2, 12, QStringLiteral("0.3*sin(2*PI*440*t)"));
    // A slow start: rises over 4 s from 1 s.
    const QString rising = Within(1, 13, QStringLiteral("min(1,(t-1)/4)*") + kTone);
    // A long fade-out: 8 s down to nothing after 10 s at full level.
    const QString fading = Within(0, 18, QStringLiteral("min(1,max(0,(18-t)/8))*") + kTone);
    return {
        {"silences", body, 21, 3.0, 13.0, 0.02, true, false},
        {"silences_hiss", body + QStringLiteral("+") + kHiss, 21, 3.0, 13.0, 0.02, true, false},
        {"cold", cold, 14, 2.0, 12.0, 0.02, true, false},
        // A rise is sound from where it is 34 LU under the track: 0.1 s into it.
        {"rising", rising, 14, 1.1, 13.0, 0.05, false, false},
        {"fade_out", fading, 20, 0.0, -1, 0.02, true, true},
        {"loud", QStringLiteral("0.4*sin(2*PI*1000*t)"), 8, 0.0, 8.0, 0.02, true, false},
        {"quiet", QStringLiteral("0.1*sin(2*PI*1000*t)"), 8, 0.0, 8.0, 0.02, true, false},
    };
}

QString Make(const QTemporaryDir &dir, const Fixture &f) {
    const QString path = dir.filePath(QString::fromLatin1(f.name) + QStringLiteral(".wav"));
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
             QStringLiteral("-i"),
             QStringLiteral("aevalsrc=exprs=%1|%1:s=44100:d=%2").arg(QString(f.expr).replace(QLatin1Char(','), QStringLiteral("\\,"))).arg(f.seconds), QStringLiteral("-c:a"),
             QStringLiteral("pcm_f32le"), path});
    p.waitForFinished(60000);
    return p.exitCode() == 0 ? path : QString();
}

struct Reference {
    double integrated = NAN, truePeak = NAN;
};

// ffmpeg's own measure of the file: the summary's "I:" and true "Peak:".
Reference FfmpegMeasure(const QString &path) {
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostats"), QStringLiteral("-i"), path, QStringLiteral("-af"),
                                       QStringLiteral("ebur128=peak=true"), QStringLiteral("-f"), QStringLiteral("null"),
                                       QStringLiteral("-")});
    p.waitForFinished(60000);
    const QString log = QString::fromUtf8(p.readAllStandardError());
    const QString summary = log.mid(log.lastIndexOf(QStringLiteral("Summary:")));
    Reference r;
    const auto integrated = QRegularExpression(QStringLiteral("I:\\s+(-?[0-9.]+) LUFS")).match(summary);
    const auto peak = QRegularExpression(QStringLiteral("Peak:\\s+(-?[0-9.]+) dBFS")).match(summary);
    if (integrated.hasMatch())
        r.integrated = integrated.captured(1).toDouble();
    if (peak.hasMatch())
        r.truePeak = peak.captured(1).toDouble();
    return r;
}

// The engine from the build, loaded once per process: no device is needed to decode.
bool EngineLoaded() {
    static const bool loaded = LoadAudioApi(QStringLiteral(ENGINE_LIB));
    return loaded;
}

class MeasureTable : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(EngineLoaded()); }
};

TEST_F(MeasureTable, LoudnessAndPeakAgreeWithFfmpegAndTheSoundIsFoundOnItsOwnLoudness) {
    QTemporaryDir dir;
    std::map<std::string, TrackMarks> measured;
    for (const Fixture &f : Fixtures()) {
        SCOPED_TRACE(f.name);
        const QString path = Make(dir, f);
        ASSERT_FALSE(path.isEmpty()) << "ffmpeg could not make the fixture";
        const std::optional<TrackMarks> m = analysis::MeasureFile(path);
        ASSERT_TRUE(m.has_value());
        measured[f.name] = *m;
        const Reference ref = FfmpegMeasure(path);
        ASSERT_FALSE(std::isnan(ref.integrated)) << "no summary from ffmpeg";
        EXPECT_NEAR(m->loudness, ref.integrated, 0.5);
        EXPECT_NEAR(m->truePeak, ref.truePeak, 0.5);
        EXPECT_NEAR(m->soundStart, f.start, f.slack);
        if (f.end >= 0) {
            EXPECT_NEAR(m->soundEnd, f.end, f.slack);
        }
        EXPECT_EQ(m->coldStart, f.cold);
        EXPECT_EQ(m->fadesOut, f.fades);
    }
    // The hiss under the silences moves neither edge by more than half a second.
    EXPECT_NEAR(measured["silences_hiss"].soundStart, measured["silences"].soundStart, 0.5);
    EXPECT_NEAR(measured["silences_hiss"].soundEnd, measured["silences"].soundEnd, 0.5);
    // A fade's tail counts as sound, down to 42 LU under the track: well into the last 2 s.
    EXPECT_GT(measured["fade_out"].soundEnd, 16.0);
    EXPECT_LE(measured["fade_out"].soundEnd, 18.0);
    // The two tones 12 dB apart are levelled to −18 LUFS, the peak kept under −1 dBTP.
    for (const char *name : {"loud", "quiet"}) {
        const TrackMarks &m = measured[name];
        const double gain = LevellingGainDb(m);
        EXPECT_NEAR(m.loudness + gain, -18.0, 0.01) << name;
        EXPECT_LE(m.truePeak + gain, -1.0) << name;
    }
    EXPECT_NEAR(measured["loud"].loudness - measured["quiet"].loudness, 12.04, 0.1);
}

TEST(MeasureFrames, SilenceABlipAndAFileThatIsNoAudioHaveNoMeasure) {
    EXPECT_FALSE(analysis::MeasureFrames(std::vector<float>(44100 * 2 * 3, 0.0f)).has_value());
    // Shorter than one momentary block: no loudness to measure it against, it plays as unmeasured.
    std::vector<float> blip(44100 / 5 * 2);
    for (std::size_t i = 0; i < blip.size(); ++i)
        blip[i] = 0.3f * float(std::sin(2 * M_PI * 1000 * double(i / 2) / 44100));
    EXPECT_FALSE(analysis::MeasureFrames(blip).has_value());
    QTemporaryDir dir;
    QFile garbage(dir.filePath(QStringLiteral("bad.mp3")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    ASSERT_TRUE(EngineLoaded());
    EXPECT_FALSE(analysis::MeasureFile(garbage.fileName()).has_value());
}

}  // namespace

namespace {

// A 44.1 kHz 16-bit stereo WAV of a 440 Hz tone; `streamed`: its RIFF and data sizes say
// "unknown" (0xFFFFFFFF), as a recorder writing to a pipe leaves them.
QByteArray ToneWav(double seconds, bool streamed) {
    const uint32_t frames = uint32_t(seconds * 44100);
    QByteArray pcm;
    for (uint32_t i = 0; i < frames; ++i) {
        const qint16 v = qint16(8000 * std::sin(2 * M_PI * 440 * i / 44100.0));
        for (int channel = 0; channel < 2; ++channel)
            pcm.append(reinterpret_cast<const char *>(&v), 2);
    }
    const auto le32 = [](uint32_t v) { return QByteArray(reinterpret_cast<const char *>(&v), 4); };
    const auto le16 = [](uint16_t v) { return QByteArray(reinterpret_cast<const char *>(&v), 2); };
    QByteArray wav = "RIFF" + le32(streamed ? 0xFFFFFFFFu : uint32_t(36 + pcm.size())) + "WAVEfmt " + le32(16) +
                     le16(1) + le16(2) + le32(44100) + le32(44100 * 4) + le16(4) + le16(16) + "data" +
                     le32(streamed ? 0xFFFFFFFFu : uint32_t(pcm.size()));
    return wav + pcm;
}

// The stored length of `path`: -1 for none.
int StoredSeconds(const QString &path) {
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(Connection(QueryConnection), "SELECT duration FROM tracks WHERE path=?", -1, &s, nullptr);
    const QByteArray utf8 = path.toUtf8();
    sqlite3_bind_text(s, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    int seconds = -2;
    if (sqlite3_step(s) == SQLITE_ROW)
        seconds = sqlite3_column_type(s, 0) == SQLITE_NULL ? -1 : sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    return seconds;
}

}  // namespace

// Where the tags give no length, the decoder's is stored once the track is measured; a
// length the tags gave stays as it is.
TEST_F(MeasureTable, ALengthTheTagsDoNotGiveIsTheDecodersOnceMeasured) {
    CloseLibraryDatabase();
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(LibraryDatabasePath() + QLatin1String(suffix));
    ASSERT_EQ(OpenLibraryDatabase().outcome, LibraryOpening::Opened);
    QTemporaryDir dir;
    const struct {
        const char *name;
        bool streamed;
        double seconds;
        int before, after;  // the stored length before and after its measure; 0 and -1: unknown
    } cases[] = {
        {"enregistrement.wav", true, 2.0, 0, 2},
        {"entier.wav", false, 3.0, 3, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ToneWav(c.seconds, c.streamed));
        file.close();
        ASSERT_TRUE(ImportFile(path, std::nullopt).imported);
        const int before = StoredSeconds(path);
        if (c.before <= 0)
            EXPECT_LE(before, 0);
        else
            EXPECT_EQ(before, c.before);
        double decoded = 0;
        const std::optional<TrackMarks> marks = analysis::MeasureFile(path, &decoded);
        ASSERT_TRUE(marks.has_value());
        EXPECT_NEAR(decoded, c.seconds, 0.05);
        // As the workers' results are stored, with a decoded length that is not the tags'.
        ASSERT_TRUE(analysis::StoreMeasures({{path, base::FileStamp(path), marks, decoded + (c.before > 0 ? 4 : 0)}}));
        EXPECT_EQ(StoredSeconds(path), c.after);
    }
}
