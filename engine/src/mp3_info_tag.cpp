/*
 * Walks the start of an MP3 by byte offsets: past any ID3v2 tag to the first layer III header,
 * then to the Xing/Info tag inside that frame, then to the encoder's extension behind it. Each
 * offset depends on fields read at the one before, so the order of steps is fixed. Whatever is
 * missing or cut short gives an empty result, not an estimate.
 */
#include "mp3_info_tag.h"

#include <cstring>

namespace ondelys::audio {

namespace {

uint32_t be32(const uint8_t *p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

} // namespace

std::optional<Mp3InfoTag> parse_mp3_info_tag(const uint8_t *data, std::size_t size)
{
    std::size_t pos = 0;
    if (size >= 10 && std::memcmp(data, "ID3", 3) == 0) {
        // Seven bits per byte: 00 00 02 01 gives 2 * 128 + 1 = 257, so the search starts at 267,
        // or 277 with a footer.
        const std::size_t tag = (std::size_t(data[6] & 0x7f) << 21) | (std::size_t(data[7] & 0x7f) << 14)
                              | (std::size_t(data[8] & 0x7f) << 7) | std::size_t(data[9] & 0x7f);
        pos = 10 + tag + ((data[5] & 0x10) ? 10 : 0);
    }
    // The first frame header: 11 sync bits, layer III.
    for (; pos + 4 <= size; ++pos)
        if (data[pos] == 0xff && (data[pos + 1] & 0xe0) == 0xe0 && ((data[pos + 1] >> 1) & 3) == 1) break;
    // Also taken when the tag reaches past the bytes given.
    if (pos + 4 > size) return std::nullopt;

    const uint8_t *h = data + pos;
    const int version = (h[1] >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int rate_index = (h[2] >> 2) & 3;
    const bool mono = ((h[3] >> 6) & 3) == 3;
    // Reserved values; index 3 would also read past `rates`.
    if (version == 1 || rate_index == 3) return std::nullopt;
    static const uint32_t rates[3] = {44100, 48000, 32000};
    uint32_t rate = rates[rate_index];
    if (version == 2) rate /= 2;
    if (version == 0) rate /= 4;
    const uint32_t samples_per_frame = version == 3 ? 1152 : 576;
    const std::size_t side_info = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);

    // For MPEG-1 stereo, 36 bytes into the frame.
    const std::size_t xing = pos + 4 + side_info;
    if (xing + 16 > size) return std::nullopt;
    const uint8_t *x = data + xing;
    if (std::memcmp(x, "Xing", 4) != 0 && std::memcmp(x, "Info", 4) != 0) return std::nullopt;
    const uint32_t flags = be32(x + 4);
    if (!(flags & 1)) return std::nullopt;
    const uint32_t frames = be32(x + 8);
    std::size_t lame = xing + 8 + 4;
    if (flags & 2) lame += 4;   // bytes
    if (flags & 4) lame += 100; // table of contents
    if (flags & 8) lame += 4;   // quality
    // The LAME extension (also written by FFmpeg's muxer, as "Lavf"/"Lavc"):
    // delay and padding, 12 bits each, 21 bytes in.
    uint32_t delay = 0, padding = 0;
    const uint8_t *enc = data + lame;
    if (lame + 24 <= size
        && (std::memcmp(enc, "LAME", 4) == 0 || std::memcmp(enc, "Lavf", 4) == 0 || std::memcmp(enc, "Lavc", 4) == 0)) {
        const uint8_t *d = data + lame + 21;
        // Bytes 24 04 b0 give delay 0x240 = 576 and padding 0x4b0 = 1200.
        delay = (uint32_t(d[0]) << 4) | (d[1] >> 4);
        padding = (uint32_t(d[1] & 0x0f) << 8) | d[2];
    } else {
        return std::nullopt; // without it the decoder's trimming is unknown
    }
    const uint64_t total = uint64_t(frames) * samples_per_frame;
    // Keeps the unsigned subtraction below from wrapping.
    if (total < delay + padding) return std::nullopt;
    return Mp3InfoTag{rate, total - delay - padding};
}

} // namespace ondelys::audio
