// The MP3 Info/LAME tag reader on any bytes: a length it gives is one an MPEG
// audio stream can have.
#include "fuzz_check.h"
#include "mp3_info_tag.h"

#include <cstdint>

using ondelys::audio::parse_mp3_info_tag;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    if (const auto tag = parse_mp3_info_tag(data, size)) {
        FUZZ_CHECK(tag->sample_rate >= 8000 && tag->sample_rate <= 48000);
        FUZZ_CHECK(tag->samples <= uint64_t(UINT32_MAX) * 1152);
    }
    return 0;
}
