// Exact length of an MP3 from its Xing/Info frame and LAME tag: frames times
// samples per frame, less the encoder delay and padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace ondelys::audio {

struct Mp3InfoTag {
    uint32_t sample_rate = 0;
    uint64_t samples = 0; // decoded samples per channel, delay and padding removed
};

// Pure: `data` is the start of the file (a few kB after any ID3v2 tag is
// enough). Empty when there is no Xing/Info frame with a frame count.
std::optional<Mp3InfoTag> parse_mp3_info_tag(const uint8_t *data, std::size_t size);

} // namespace ondelys::audio
