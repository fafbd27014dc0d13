// The engine's open-and-decode path on a damaged file: the input is written as
// a file, opened as the player opens a track (MP4/AAC plug-in formats on),
// decoded for a few packets as a stream's decoder thread does, sought to the
// middle and back to the start, and decoded to its end. Whatever the bytes this
// ends, and what comes out is finite stereo audio.
#include "decoder.h"
#include "format_registry.h"
#include "fuzz_check.h"
#include "ondelys_audio.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

using namespace ondelys::audio;

namespace {

const FormatRegistry &Formats()
{
    // FFmpeg's complaints about every damaged packet would cost more than the decoding.
    av_log_set_level(AV_LOG_QUIET);
    static FormatRegistry formats;
    static const bool withAac = (formats.add("mov,aac", "aac,aac_fixed,aac_latm"), true);
    (void)withAac;
    return formats;
}

// One file per process, rewritten for each input, removed at exit. The name is never destroyed:
// a static string would be gone before the exit handler that names it runs.
const std::string &InputPath()
{
    static const std::string *const path = [] {
        auto *templ = new std::string("/tmp/ondelys-decode-fuzz-XXXXXX");
        const int fd = mkstemp(templ->data());
        FUZZ_CHECK(fd >= 0);
        close(fd);
        std::atexit([] { unlink(InputPath().c_str()); });
        return templ;
    }();
    return *path;
}

// Decodes up to `calls` packets' worth as the stream's decoder thread does;
// false once the source ended.
bool Play(Decoder &decoder, int calls)
{
    static std::vector<float> out;
    DecoderEvents events;
    for (int i = 0; i < calls; ++i) {
        out.clear();
        if (!decoder.decode_more(out, events)) return false;
        FUZZ_CHECK(!out.empty() && out.size() % 2 == 0);
        for (float sample : out) FUZZ_CHECK(std::isfinite(sample));
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    FILE *f = std::fopen(InputPath().c_str(), "wb");
    FUZZ_CHECK(f);
    FUZZ_CHECK(std::fwrite(data, 1, size, f) == size);
    std::fclose(f);

    int error = AUDIO_OK;
    std::unique_ptr<Decoder> decoder = Decoder::open_file(InputPath(), Formats(), error);
    if (!decoder) {
        FUZZ_CHECK(error != AUDIO_OK);
        return 0;
    }
    Play(*decoder, 8);
    const uint64_t length = decoder->length_frames();
    // Whatever comes out after a seek lies at or after the target.
    if (decoder->seek(length / 2) && Play(*decoder, 1)) {
        FUZZ_CHECK(decoder->position_frames() > length / 2);
        Play(*decoder, 3);
    }
    if (decoder->seek(0)) Play(*decoder, 4);
    // To the end: a damaged file must end, not loop.
    for (int i = 0; i < 100000 && Play(*decoder, 1); ++i) {
    }
    return 0;
}
