// The C++ core rendered frame by frame without a device: what comes out of a
// mixer is compared with the ffmpeg CLI's decode of the same file.
#include "decoder.h"
#include "device_names.h"
#include "dsp_chain.h"
#include "engine_test_support.h"
#include "format_registry.h"
#include "frame_ring.h"
#include "mixer.h"
#include "mp3_info_tag.h"
#include "sample_limits.h"
#include "ondelys_audio.h"
#include "icy_headers.h"
#include "station_playlist.h"
#include "stream_type.h"
#include "stream.h"
#include "utf16.h"
#include "volume_ramp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <thread>
#include <sys/stat.h>

using namespace ondelys::audio;
using engine_test::fixture;

namespace {

constexpr std::size_t kToneFrames = 3 * 44100;

// What loading the MP4/AAC plug-in registers.
const FormatRegistry &with_aac()
{
    static FormatRegistry formats;
    static const bool registered = (formats.add("mov,aac", "aac"), true);
    (void)registered;
    return formats;
}

// A stream on a mixer that nothing renders but the test.
struct Offline {
    Mixer mixer;
    std::unique_ptr<Stream> stream;
    std::vector<DecoderEvents> events;

    explicit Offline(const std::string &path, const FormatRegistry &formats = with_aac())
    {
        int error = AUDIO_OK;
        auto decoder = Decoder::open_file(path, formats, error);
        EXPECT_TRUE(decoder) << path << " error " << error;
        if (!decoder) return;
        std::vector<float> first;
        DecoderEvents ignored;
        EXPECT_TRUE(decoder->decode_more(first, ignored));
        stream = std::make_unique<Stream>(1, std::move(decoder), std::move(first), StreamOptions{}, [](uint32_t, StreamEvent, const StreamTags &) {});
        mixer.attach(stream.get());
        stream->play();
    }
    ~Offline()
    {
        if (stream) mixer.detach(stream.get());
    }

    // Pulls `frames` frames in blocks of `block`, waiting for the decoder so
    // every block is full unless the source ended: the result is deterministic.
    std::vector<float> render(std::size_t frames, std::size_t block = 441)
    {
        std::vector<float> out(frames * 2);
        for (std::size_t done = 0; done < frames; done += block) {
            const std::size_t n = std::min(block, frames - done);
            stream->wait_buffered(n, std::chrono::seconds(5));
            mixer.render(out.data() + done * 2, n);
        }
        return out;
    }

    std::size_t render_to_end()
    {
        std::vector<float> block(882);
        std::size_t frames = 0;
        while (!stream->ended() && frames < 10 * kToneFrames) {
            stream->wait_buffered(441, std::chrono::seconds(5));
            mixer.render(block.data(), 441);
            frames += 441;
        }
        return stream->position_frames();
    }
};

double max_diff(const float *a, const float *b, std::size_t n)
{
    double worst = 0;
    for (std::size_t i = 0; i < n; ++i) worst = std::max(worst, double(std::fabs(a[i] - b[i])));
    return worst;
}

} // namespace

TEST(CoreRender, WavComesOutSampleForSampleAndEnds)
{
    const auto ref = engine_test::reference_decode(fixture("tone_wav.wav"));
    ASSERT_EQ(ref.size(), kToneFrames * 2);
    Offline o(fixture("tone_wav.wav"));
    const auto out = o.render(kToneFrames);
    EXPECT_EQ(max_diff(out.data(), ref.data(), ref.size()), 0.0);
    const auto tail = o.render(441);
    EXPECT_TRUE(o.stream->ended());
    EXPECT_FALSE(o.stream->playing());
    EXPECT_EQ(o.stream->position_frames(), kToneFrames);
    for (float s : tail) ASSERT_EQ(s, 0.0f);
}

// Every format's length is exact when opened (M4A without its AAC padding,
// MP3 without encoder delay and padding), and decoding yields exactly that.
TEST(CoreRender, LengthsAreExactAtOpenAndAtTheEnd)
{
    for (const char *name : {"tone_mp3.mp3", "tone_m4a.m4a", "tone_ogg.ogg", "tone_wav.wav"}) {
        SCOPED_TRACE(name);
        Offline o(fixture(name));
        ASSERT_TRUE(o.stream);
        EXPECT_EQ(o.stream->length_frames(), kToneFrames);
        EXPECT_EQ(o.render_to_end(), kToneFrames);
        EXPECT_EQ(o.stream->length_frames(), kToneFrames);
    }
}

TEST(CoreRender, SeekLandsOnTheExactSample)
{
    struct Case {
        const char *file;
        double tolerance;
    };
    for (const Case &c : {Case{"sweep.wav", 0.0}, Case{"sweep.mp3", 1e-3}, Case{"sweep.ogg", 1e-3}, Case{"sweep.m4a", 1e-3}}) {
        const auto ref = engine_test::reference_decode(fixture(c.file));
        Offline o(fixture(c.file));
        ASSERT_TRUE(o.stream);
        for (uint64_t target : {uint64_t(1), uint64_t(777), uint64_t(22050), uint64_t(100001), uint64_t(0)}) {
            SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(target));
            ASSERT_TRUE(o.stream->seek(target, o.mixer));
            EXPECT_EQ(o.stream->position_frames(), target);
            const auto out = o.render(2048);
            ASSERT_GE(ref.size(), (target + 2048) * 2);
            EXPECT_LE(max_diff(out.data(), ref.data() + target * 2, 4096), c.tolerance);
            EXPECT_EQ(o.stream->position_frames(), target + 2048);
        }
    }
}

// level25.wav holds 0.25 everywhere, so each output sample is 0.25 x gain.
TEST(CoreRender, SlideIsLinearAndASetRetargetsIt)
{
    Offline o(fixture("level25.wav"));
    o.stream->set_volume(0.0f);
    o.stream->slide_volume(1.0f, 4410);
    const auto first = o.render(2205);
    for (std::size_t i = 0; i < 2205; ++i) ASSERT_NEAR(first[2 * i] / 0.25, double(i + 1) / 4410, 1e-4) << i;

    // Halfway (gain 0.5) the volume is set to 0.8: the slide now ends there,
    // still at frame 4410, along a straight line from where it was.
    o.stream->set_volume(0.8f);
    const auto second = o.render(4410);
    for (std::size_t i = 0; i < 2205; ++i) ASSERT_NEAR(second[2 * i] / 0.25, 0.5 + 0.3 * double(i + 1) / 2205, 1e-4) << i;
    for (std::size_t i = 2205; i < 4410; ++i) ASSERT_NEAR(second[2 * i] / 0.25, 0.8, 1e-6) << i;

    // Without a slide running, a set applies at once.
    o.stream->set_volume(0.4f);
    const auto third = o.render(441);
    EXPECT_NEAR(third[0], 0.1, 1e-6);
}

namespace {

struct DspProbe {
    std::atomic<int> *clock;
    std::atomic<int> order{-1};
    std::atomic<int> calls{0};
    std::atomic<float> peak{0};
    float scale = 1.0f;
};

void probe_dsp(uint32_t, uint32_t, void *buffer, uint32_t length, void *user)
{
    auto *p = static_cast<DspProbe *>(user);
    auto *s = static_cast<float *>(buffer);
    float peak = 0;
    for (uint32_t i = 0; i < length / 4; ++i) {
        s[i] *= p->scale;
        peak = std::max(peak, std::fabs(s[i]));
    }
    p->peak = peak;
    p->order = p->clock->fetch_add(1);
    ++p->calls;
}

} // namespace

TEST(CoreRender, DspRunsHighestPriorityFirstAndRemovalIsImmediate)
{
    Offline o(fixture("level25.wav"));
    std::atomic<int> clock{0};
    DspProbe doubler{&clock}, middle{&clock}, last{&clock};
    doubler.scale = 2.0f;
    DspList list;
    list = list.with({11, &probe_dsp, &last, 1});
    list = list.with({12, &probe_dsp, &doubler, 10});
    list = list.with({13, &probe_dsp, &middle, 5});
    delete o.stream->publish_dsp(new DspList(list));

    const auto out = o.render(441);
    EXPECT_EQ(doubler.order, 0);
    EXPECT_EQ(middle.order, 1);
    EXPECT_EQ(last.order, 2);
    EXPECT_FLOAT_EQ(last.peak, 0.5f); // the lower priority saw the higher one's work
    EXPECT_FLOAT_EQ(out[0], 0.5f);    // and the mix got the processed frames

    const DspList *old = o.stream->publish_dsp(new DspList(list.without(12)));
    o.mixer.quiesce();
    delete old;
    const int doubler_calls = doubler.calls;
    const auto after = o.render(441);
    EXPECT_EQ(doubler.calls, doubler_calls);
    EXPECT_FLOAT_EQ(last.peak, 0.25f);
    EXPECT_FLOAT_EQ(after[0], 0.25f);
}

TEST(CoreRender, TwoStreamsOnOneMixerAdd)
{
    Offline a(fixture("level25.wav"));
    int error = AUDIO_OK;
    FormatRegistry formats;
    auto decoder = Decoder::open_file(fixture("level50.wav"), formats, error);
    ASSERT_TRUE(decoder);
    std::vector<float> first;
    DecoderEvents ignored;
    ASSERT_TRUE(decoder->decode_more(first, ignored));
    Stream b(2, std::move(decoder), std::move(first), StreamOptions{}, [](uint32_t, StreamEvent, const StreamTags &) {});
    a.mixer.attach(&b);
    b.play();
    b.wait_buffered(441, std::chrono::seconds(5));
    const auto out = a.render(441);
    a.mixer.detach(&b);
    EXPECT_FLOAT_EQ(out[0], 0.75f);
    EXPECT_FLOAT_EQ(out[881], 0.75f);
}

TEST(CoreFormats, AacNeedsTheRegisteredDecoders)
{
    FormatRegistry core_only;
    int error = AUDIO_OK;
    EXPECT_FALSE(Decoder::open_file(fixture("tone_m4a.m4a"), core_only, error));
    EXPECT_EQ(error, AUDIO_ERROR_FORMAT);
    EXPECT_TRUE(Decoder::open_file(fixture("tone_m4a.m4a"), with_aac(), error));
    EXPECT_FALSE(Decoder::open_file(fixture("does-not-exist.mp3"), core_only, error));
    EXPECT_EQ(error, AUDIO_ERROR_OPEN);
    EXPECT_FALSE(Decoder::open_file(fixture("empty.mp3"), core_only, error));
    EXPECT_EQ(error, AUDIO_ERROR_FORMAT);
}

TEST(CoreFormats, WhatIsNotARegularFileIsRefusedAtOnce)
{
    // A pipe would keep whoever opens it for reading waiting for a writer.
    const auto dir = engine_test::make_temp_dir("core-not-files");
    const std::string pipe = (dir / "pipe.mp3").string(), folder = (dir / "folder.mp3").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    for (const std::string &path : {pipe, folder}) {
        int error = AUDIO_OK;
        EXPECT_FALSE(Decoder::open_file(path, with_aac(), error)) << path;
        EXPECT_EQ(error, AUDIO_ERROR_OPEN) << path;
    }
    std::filesystem::remove_all(dir);
}

TEST(CoreFormats, SampleRatesNoSourceHasAreRefused)
{
    // A damaged header's rate of 2 Hz would make each packet gigabytes at 44.1 kHz.
    const auto dir = engine_test::make_temp_dir("core-rates");
    struct Case {
        uint32_t rate;
        bool opens;
    };
    for (const Case c : {Case{2, false}, Case{999, false}, Case{8000, true}, Case{768000, true}, Case{800000, false}}) {
        std::vector<uint8_t> wav(44 + 2000, 0);
        auto put = [&](std::size_t at, uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) wav[at + i] = uint8_t(v >> (8 * i));
        };
        std::memcpy(wav.data(), "RIFF", 4), put(4, uint32_t(wav.size() - 8), 4);
        std::memcpy(wav.data() + 8, "WAVEfmt ", 8), put(16, 16, 4), put(20, 1, 2), put(22, 1, 2);
        put(24, c.rate, 4), put(28, c.rate * 2, 4), put(32, 2, 2), put(34, 16, 2);
        std::memcpy(wav.data() + 36, "data", 4), put(40, 2000, 4);
        const std::string path = (dir / ("rate" + std::to_string(c.rate) + ".wav")).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(wav.data()), std::streamsize(wav.size()));
        int error = AUDIO_OK;
        EXPECT_EQ(bool(Decoder::open_file(path, with_aac(), error)), c.opens) << c.rate;
        if (!c.opens) {
            EXPECT_EQ(error, AUDIO_ERROR_FORMAT) << c.rate;
        }
    }
    std::filesystem::remove_all(dir);
}

TEST(CoreFormats, ChainedOggReportsEachNewLogicalStream)
{
    FormatRegistry formats;
    int error = AUDIO_OK;
    auto d = Decoder::open_file(fixture("chained.ogg"), formats, error);
    ASSERT_TRUE(d);
    std::vector<float> out;
    int changes = 0;
    for (;;) {
        DecoderEvents events;
        const bool more = d->decode_more(out, events);
        changes += events.new_logical_ogg;
        if (!more) break;
    }
    EXPECT_EQ(changes, 1);
    // Both parts play (the decoder drops a block's worth at the joint, as ffmpeg does).
    EXPECT_EQ(out.size(), engine_test::reference_decode(fixture("chained.ogg")).size());
}

TEST(CoreParts, FrameRingWrapsAround)
{
    FrameRing ring(5); // rounds up to 8 frames
    ASSERT_EQ(ring.capacity(), 8u);
    std::vector<float> in(40), out(40);
    for (int i = 0; i < 40; ++i) in[i] = float(i / 2); // frame k holds k, k
    EXPECT_EQ(ring.write(in.data(), 6), 6u);
    EXPECT_EQ(ring.read(out.data(), 4), 4u);
    EXPECT_EQ(ring.write(in.data() + 12, 10), 6u); // frames 6..11 fill the 6 free slots, across the end
    EXPECT_EQ(ring.readable(), 8u);
    EXPECT_EQ(ring.read(out.data(), 20), 8u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], float(4 + i / 2)) << i; // frames 4..11 in order
    EXPECT_EQ(ring.read(out.data(), 1), 0u);
}

TEST(CoreParts, DamagedSamplesAreLimited)
{
    struct Case {
        float in, out;
    };
    const Case cases[] = {
        {0.5f, 0.5f},
        {-0.0f, -0.0f},
        {256.0f, 256.0f},
        {-256.0f, -256.0f},
        {300.0f, 256.0f},
        {-1e30f, -256.0f},
        {FLT_MAX, 256.0f},
        {NAN, 0.0f},
        {-NAN, 0.0f},
        {INFINITY, 0.0f},
        {-INFINITY, 0.0f},
        {1e-40f, 1e-40f}, // a denormal is a real (tiny) sample
    };
    // Every case at every place of a block of four and in the tail past the last block.
    for (std::size_t length : {1u, 4u, 7u, 13u}) {
        for (const Case &c : cases) {
            for (std::size_t at = 0; at < length; ++at) {
                std::vector<float> s(length, 0.25f);
                s[at] = c.in;
                limit_samples(s.data(), s.size());
                for (std::size_t i = 0; i < length; ++i) {
                    const float want = i == at ? c.out : 0.25f;
                    EXPECT_EQ(std::memcmp(&s[i], &want, sizeof want), 0)
                        << c.in << " at " << at << " of " << length << " gave " << s[i] << " at " << i;
                }
            }
        }
    }
}

TEST(CoreParts, VolumeRampTable)
{
    struct Step {
        const char *what;
        float set;       // NAN: no set
        float slide_to;  // NAN: no slide
        uint64_t frames;
        int advance;
        float expect;
    };
    const Step steps[] = {
        {"starts at full volume", NAN, NAN, 0, 1, 1.0f},
        {"set without slide is immediate", 0.2f, NAN, 0, 1, 0.2f},
        {"slide of zero frames is immediate", NAN, 0.6f, 0, 1, 0.6f},
        {"quarter way up a slide", NAN, 1.0f, 8, 2, 0.7f},
        {"set retargets the rest", 0.4f, NAN, 0, 3, 0.55f},
        {"and arrives with the slide", NAN, NAN, 0, 3, 0.4f},
        {"then stays", NAN, NAN, 0, 10, 0.4f},
    };
    VolumeRamp ramp;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        if (!std::isnan(s.set)) ramp.set(s.set);
        if (!std::isnan(s.slide_to)) ramp.slide(s.slide_to, s.frames);
        float g = 0;
        for (int i = 0; i < s.advance; ++i) g = ramp.next();
        EXPECT_NEAR(g, s.expect, 1e-6);
    }
}

TEST(CoreParts, StationPlaylists)
{
    struct Case {
        const char *text;
        std::vector<std::string> urls;
    };
    const Case cases[] = {
        {"[playlist]\nNumberOfEntries=2\nFile2=http://b/\nTitle1=x\nFile1=http://a/\n", {"http://a/", "http://b/"}},
        {"[Playlist]\r\nfile1 = http://a/stream \r\n", {"http://a/stream"}},
        {"#EXTM3U\n#EXTINF:-1,Radio\nhttp://a/live\n\nhttp://b/live\n", {"http://a/live", "http://b/live"}},
        // A number longer than an int sorts after every other.
        {"[playlist]\nFile99999999999999999999=http://z/\nFile1=http://a/\n", {"http://a/", "http://z/"}},
        {"[playlist]\nFile1=\nFile2=  \nFile3=http://c/\n", {"http://c/"}},
        {"", {}},
        {"<ASX version=\"3.0\"><Entry><Ref HREF=\"http://a/live?x=1&amp;y=2\" /></Entry>\n"
         "<entry><ref href='mms://b/' /></entry><ref/><ref href=\"http://c/\"></asx>",
         {"http://a/live?x=1&y=2", "mms://b/", "http://c/"}},
        {"<asx><ref href=\"http://cut", {}},
    };
    for (const Case &c : cases) EXPECT_EQ(parse_station_playlist(c.text), c.urls) << c.text;
    EXPECT_TRUE(looks_like_station_playlist("http://x/radio.asx"));
    EXPECT_FALSE(looks_like_station_playlist("http://x/live.m3u8"));
    const auto hls = [](std::string_view t) { return looks_like_hls(reinterpret_cast<const uint8_t *>(t.data()), t.size()); };
    EXPECT_TRUE(hls("#EXTM3U\n#EXT-X-VERSION:3\n#EXTINF:2,\nseg0.ts\n"));
    EXPECT_TRUE(hls("\xEF\xBB\xBF \r\n#EXTM3U\r\n#EXT-X-TARGETDURATION:6\r\n"));
    EXPECT_FALSE(hls("#EXTM3U\n#EXTINF:-1,Radio\nhttp://a/live\n"));  // a station playlist
    EXPECT_FALSE(hls("ID3\x03#EXT-X-"));
    EXPECT_TRUE(looks_like_station_playlist("http://x/listen.PLS?sid=1"));
    EXPECT_TRUE(looks_like_station_playlist("http://x/a.m3u"));
    EXPECT_FALSE(looks_like_station_playlist("http://x/stream.mp3"));
}

TEST(CoreParts, ContentTypesNameTheirDemuxer)
{
    const std::pair<const char *, const char *> cases[] = {
        {"audio/mpeg", "mp3"}, {"Audio/MPEG; charset=x", "mp3"}, {"audio/x-mp3", "mp3"},
        {"audio/aac", "aac"},  {"audio/aacp", "aac"},            {"audio/x-aac", "aac"},
        {"audio/ogg", "ogg"},  {"application/ogg", "ogg"},       {"audio/opus", "ogg"},
        {" audio/ogg ", "ogg"}, {"audio/flac", ""},              {"audio/x-scpls", ""},
        {"text/html", ""},     {"", ""},                         {"audio/mpegurl", ""},
    };
    for (const auto &[type, demuxer] : cases) EXPECT_EQ(demuxer_for_content_type(type), demuxer) << type;
}

TEST(CoreParts, FirstBytesMustBearOutTheNamedDemuxer)
{
    const auto read = [](const char *name, std::size_t offset) {
        std::ifstream in(fixture(name), std::ios::binary);
        in.seekg(std::streamoff(offset));
        std::vector<uint8_t> bytes(4096);
        in.read(reinterpret_cast<char *>(bytes.data()), std::streamsize(bytes.size()));
        bytes.resize(std::size_t(in.gcount()));
        return bytes;
    };
    struct Case {
        const char *demuxer;
        const char *file;
        std::size_t offset; // a live stream joined anywhere, mid-frame included
        bool fits;
    };
    const Case cases[] = {
        {"mp3", "radio.mp3", 0, true},        {"mp3", "radio.mp3", 20001, true},
        {"mp3", "radio.mp3", 40000, true},    {"aac", "radio.aac", 0, true},
        {"aac", "radio.aac", 30007, true},    {"ogg", "chained.ogg", 0, true},
        {"mp3", "chained.ogg", 0, false},     {"aac", "chained.ogg", 0, false},
        {"mp3", "radio.aac", 30007, false},   {"aac", "radio.mp3", 20001, false},
        {"ogg", "radio.mp3", 20001, false},   {"mp3", "random.mp3", 0, false},
        {"aac", "random.mp3", 0, false},      {"wav", "radio.mp3", 20001, false},
    };
    for (const Case &c : cases) {
        const auto bytes = read(c.file, c.offset);
        ASSERT_FALSE(bytes.empty()) << c.file;
        EXPECT_EQ(stream_fits_demuxer(c.demuxer, bytes.data(), bytes.size()), c.fits)
            << c.demuxer << " " << c.file << " @" << c.offset;
    }
    // Too little to hold two frames: not enough to trust the type.
    const auto few = read("radio.mp3", 20001);
    EXPECT_FALSE(stream_fits_demuxer("mp3", few.data(), 300));
}

TEST(CoreParts, OggCommentsBecomeATitleBlock)
{
    EXPECT_EQ(title_block("Artiste", "Titre été"), "StreamTitle='Artiste - Titre été';");
    EXPECT_EQ(title_block("", "Titre"), "StreamTitle='Titre';");
    EXPECT_EQ(title_block("Artiste", ""), "");
}

TEST(CoreParts, Mp3InfoTagGivesTheDecodedLength)
{
    std::ifstream in(fixture("tone_mp3.mp3"), std::ios::binary);
    std::vector<uint8_t> head(8192);
    in.read(reinterpret_cast<char *>(head.data()), std::streamsize(head.size()));
    const auto tag = parse_mp3_info_tag(head.data(), std::size_t(in.gcount()));
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->sample_rate, 44100u);
    EXPECT_EQ(tag->samples, kToneFrames);
    const uint8_t junk[64] = {0xff, 0xfb, 0x90};
    EXPECT_FALSE(parse_mp3_info_tag(junk, sizeof junk));
}

TEST(CoreParts, Utf16Paths)
{
    EXPECT_EQ(utf16_to_utf8(u"/musique/été.mp3"), "/musique/été.mp3");
    EXPECT_EQ(utf16_to_utf8(u"\U0001F3B5"), "\xF0\x9F\x8E\xB5");
    const char16_t lone[] = {u'a', 0xd800, u'b', 0};
    EXPECT_EQ(utf16_to_utf8(lone), "a\xEF\xBF\xBD" "b");
}

namespace {

// A stream of level25.wav on `mixer`, played by the test itself.
std::unique_ptr<Stream> level25_on(Mixer &mixer)
{
    int error = AUDIO_OK;
    auto decoder = Decoder::open_file(fixture("level25.wav"), with_aac(), error);
    EXPECT_TRUE(decoder);
    if (!decoder) return nullptr;
    std::vector<float> first;
    DecoderEvents ignored;
    EXPECT_TRUE(decoder->decode_more(first, ignored));
    auto stream = std::make_unique<Stream>(1, std::move(decoder), std::move(first), StreamOptions{}, [](uint32_t, StreamEvent, const StreamTags &) {});
    stream->wait_buffered(16384, std::chrono::seconds(5));
    mixer.attach(stream.get());
    return stream;
}

// Renders `blocks` blocks of `block` frames; the left channel of each frame.
std::vector<float> left_of(Mixer &mixer, std::size_t blocks, std::size_t block)
{
    std::vector<float> out(block * 2), left;
    for (std::size_t b = 0; b < blocks; ++b) {
        mixer.render(out.data(), block);
        for (std::size_t i = 0; i < block; ++i) left.push_back(out[2 * i]);
    }
    return left;
}

} // namespace

// Starts and volume changes land on the mix's frame they were given for, wherever the
// block boundaries fall; a frame already rendered means the next block's first.
TEST(CoreRender, StartsAndVolumeChangesLandOnTheirFrame)
{
    struct Case {
        uint64_t rendered_before; // frames rendered before the commands are given
        uint64_t start;           // the start's frame
        uint64_t volume_at;       // frame of a set to 0.5 (gain 1 before)
        uint64_t heard_from;      // first frame sounding
        uint64_t half_from;       // first frame at 0.5
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {0, 700, 900, 700, 900},        // both inside the first block
        {0, 1024, 1500, 1024, 1500},    // the start on a block boundary
        {0, 2500, 2600, 2500, 2600},    // in a later block
        {1024, 300, 1100, 1024, 1100},  // a start already rendered: the next block's first frame
        {1024, 1200, 1000, 1200, 1200}, // a volume frame already rendered applies from the start
    };
    for (const Case &c : cases) {
        Mixer mixer;
        auto stream = level25_on(mixer);
        ASSERT_TRUE(stream);
        left_of(mixer, c.rendered_before / 1024, 1024);
        stream->play(c.start);
        stream->set_volume(0.5f, c.volume_at);
        const auto left = left_of(mixer, 4, 1024);
        mixer.detach(stream.get());
        for (std::size_t i = 0; i < left.size(); ++i) {
            const uint64_t frame = c.rendered_before + i;
            const float want = frame < c.heard_from ? 0.0f : frame < c.half_from ? 0.25f : 0.125f;
            ASSERT_FLOAT_EQ(left[i], want) << "start " << c.start << " volume at " << c.volume_at << ", frame " << frame;
        }
    }
}

// A slide given for a frame inside a block begins there, straight to its end.
TEST(CoreRender, ASlideBeginsOnItsFrame)
{
    Mixer mixer;
    auto stream = level25_on(mixer);
    ASSERT_TRUE(stream);
    stream->play(0);
    stream->slide_volume(0.0f, 1000, 300);
    const auto left = left_of(mixer, 2, 1024);
    mixer.detach(stream.get());
    for (std::size_t i = 0; i < 300; ++i) ASSERT_FLOAT_EQ(left[i], 0.25f) << i;
    for (std::size_t i = 300; i < 1300; ++i) ASSERT_NEAR(left[i], 0.25 * (1.0 - double(i - 299) / 1000), 1e-5) << i;
    for (std::size_t i = 1300; i < left.size(); ++i) ASSERT_FLOAT_EQ(left[i], 0.0f) << i;
}

// Between two blocks a playing stream's position moves on with the mix's clock, from
// where it was or from its start, never past what is decoded or its length.
TEST(CoreRender, PositionsBetweenBlocks)
{
    struct Case {
        Stream::Progress progress;
        uint64_t edge, now, want;
    };
    const Case cases[] = {
        {{5000, 0, 40000, 0, true}, 8192, 8192, 5000},          // at the edge: what was rendered
        {{5000, 0, 40000, 0, true}, 8192, 9192, 6000},          // a thousand frames on
        {{5000, 0, 40000, 0, false}, 8192, 9192, 5000},         // stopped: stays
        {{0, 10000, 40000, 0, true}, 8192, 9192, 0},            // started for a later frame: not yet
        {{0, 9000, 40000, 0, true}, 8192, 9192, 192},           // since its start
        {{5000, 0, 100, 0, true}, 8192, 9192, 5100},            // no further than decoded
        {{5000, 0, 40000, 5500, true}, 8192, 9192, 5500},       // nor than its length
    };
    for (const Case &c : cases) EXPECT_EQ(c.progress.at(c.edge, c.now), c.want) << c.now << " from " << c.progress.start;
}

// A mix that follows its card's clock moves on between blocks, and never backwards;
// commands still land on the first frame not rendered, the earliest to be heard.
TEST(CoreRender, TheMixClockRunsBetweenBlocks)
{
    Mixer mixer;
    mixer.follow_clock();
    std::vector<float> block(2048 * 2);
    mixer.render(block.data(), 2048);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const uint64_t later = mixer.now();
    EXPECT_GE(later, 2048u + 2205u);
    EXPECT_LE(later, 2048u + 22050u);
    EXPECT_EQ(mixer.next_frame(), 2048u);
    // A block asked for only now leaves the clock where it had got to.
    mixer.render(block.data(), 2048);
    EXPECT_GE(mixer.now(), later);

    Mixer unclocked; // renders at once when woken: the clock is the next frame to render
    unclocked.render(block.data(), 2048);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(unclocked.now(), 2048u);
}

// SDL names a card that left and came back before the next walk "Name (2)"; the walk
// lists it under its name again, unless two cards really share that name.
TEST(CoreParts, ReturningCardsKeepTheirNames)
{
    struct Case {
        std::vector<std::string> sdl, last, listed;
    };
    const Case cases[] = {
        {{"", "Carte_A", "Carte_B (2)"}, {"Défaut", "Carte_A", "Carte_B"}, {"", "Carte_A", "Carte_B"}},
        {{"", "Carte_B (3)"}, {"Défaut", "Carte_B"}, {"", "Carte_B"}},
        // Two cards of one name: SDL's numbers stay, before and after one of them leaves.
        {{"", "Carte_A", "Carte_A (2)"}, {"Défaut", "Carte_A"}, {"", "Carte_A", "Carte_A (2)"}},
        {{"", "Carte_A (2)"}, {"Défaut", "Carte_A", "Carte_A (2)"}, {"", "Carte_A (2)"}},
        // A card whose own name ends in a number, never listed without it.
        {{"", "HDMI (2)"}, {"Défaut"}, {"", "HDMI (2)"}},
        {{"", "Carte (1)", "Carte (02)", "Carte (x)"}, {"Carte"}, {"", "Carte (1)", "Carte (02)", "Carte (x)"}},
    };
    for (const Case &c : cases) EXPECT_EQ(listed_device_names(c.sdl, c.last), c.listed) << c.sdl.back();
}
