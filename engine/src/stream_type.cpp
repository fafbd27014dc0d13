/*
 * Picks a demuxer name for a Content-Type and tests a stream's first bytes against such a name.
 * The name comes from a fixed table. The test looks for an Ogg page mark, or for two frame headers
 * whose distance is the length the first one states. Both frame parsers have one signature, so a
 * single scan serves MPEG audio and ADTS. No state is kept between calls, so they may come in any
 * order and from any thread.
 */
#include "stream_type.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace ondelys::audio {

namespace {

struct Named {
    const char *type;
    const char *demuxer;
};

// The types radio servers use for what our demuxers read. Ogg holds Vorbis, Opus or FLAC:
// the ogg demuxer reads them all.
constexpr std::array<Named, 16> kTypes{{
    {"audio/mpeg", "mp3"},       {"audio/mp3", "mp3"},       {"audio/mpeg3", "mp3"},
    {"audio/x-mpeg", "mp3"},     {"audio/x-mp3", "mp3"},     {"audio/mpg", "mp3"},
    {"audio/aac", "aac"},        {"audio/aacp", "aac"},      {"audio/x-aac", "aac"},
    {"audio/x-aacp", "aac"},     {"audio/ogg", "ogg"},       {"application/ogg", "ogg"},
    {"audio/x-ogg", "ogg"},      {"audio/vorbis", "ogg"},    {"audio/opus", "ogg"},
    {"application/x-ogg", "ogg"},
}};

// Bytes of the MPEG audio frame whose header is at `p`, or 0 when it is not one.
// `shape` receives what two frames of one stream share (version, layer, rate).
std::size_t mpeg_frame_size(const uint8_t *p, uint32_t &shape)
{
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return 0;
    const int version = (p[1] >> 3) & 3; // 0: 2.5, 2: 2, 3: 1
    const int layer = 4 - ((p[1] >> 1) & 3); // 1, 2, 3; 4: reserved
    const int bitrate_index = p[2] >> 4;
    const int rate_index = (p[2] >> 2) & 3;
    // Index 0 states no bitrate, so no length could be computed from it. Refusing these values
    // also keeps the table lookups below in range: bitrate_index - 1 is 0 to 13, rate_index 0 to
    // 2.
    if (version == 1 || layer == 4 || bitrate_index == 0 || bitrate_index == 15 || rate_index == 3) return 0;
    static constexpr int kBitrates[5][14] = {
        {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG-1 layer I
        {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // MPEG-1 layer II
        {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // MPEG-1 layer III
        {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // MPEG-2 and 2.5 layer I
        {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // MPEG-2 and 2.5 layers II, III
    };
    static constexpr int kRates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int rate = kRates[rate_index] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const int kbps = kBitrates[mpeg1 ? layer - 1 : layer == 1 ? 3 : 4][bitrate_index - 1];
    const int padding = (p[2] >> 1) & 1;
    // The CRC bit, bitrate and padding are left out, as they may differ between frames of one
    // stream.
    shape = uint32_t(p[1] & 0xFE) << 8 | uint32_t(p[2] & 0x0C);
    if (layer == 1) return std::size_t((12 * kbps * 1000 / rate + padding) * 4);
    // Layer III at 128 kbit/s and 44100 Hz: 144 * 128000 / 44100 gives 417 bytes, 418 with
    // padding.
    const int per = layer == 3 && !mpeg1 ? 72 : 144;
    return std::size_t(per * kbps * 1000 / rate + padding);
}

std::size_t adts_frame_size(const uint8_t *p, uint32_t &shape)
{
    if (p[0] != 0xFF || (p[1] & 0xF6) != 0xF0 || ((p[2] >> 2) & 0x0F) > 12) return 0;
    // The 13-bit length counts the header too: p[3] & 3 = 0, p[4] = 0x2E and p[5] = 0x7F give 46 *
    // 8 + 3 = 371.
    const std::size_t size = std::size_t(p[3] & 3) << 11 | std::size_t(p[4]) << 3 | std::size_t(p[5] >> 5);
    shape = uint32_t(p[1]) << 8 | uint32_t(p[2] & 0xFC);
    return size >= 7 ? size : 0;
}

// Two frames one after the other, whatever comes before the first.
bool two_frames(const uint8_t *bytes, std::size_t size, std::size_t header,
                std::size_t (*frame_size)(const uint8_t *, uint32_t &))
{
    for (std::size_t i = 0; i + header <= size; ++i) {
        uint32_t first = 0, second = 0;
        const std::size_t length = frame_size(bytes + i, first);
        // A chance match inside audio data, or a frame whose successor lies beyond the buffer,
        // proves nothing, so the search moves on one byte.
        if (length == 0 || i + length + header > size) continue;
        if (frame_size(bytes + i + length, second) != 0 && second == first) return true;
    }
    return false;
}

bool starts_with(const uint8_t *bytes, std::size_t size, const char *magic)
{
    const std::size_t n = std::strlen(magic);
    return size >= n && std::memcmp(bytes, magic, n) == 0;
}

} // namespace

std::string demuxer_for_content_type(std::string_view content_type)
{
    std::string type(content_type.substr(0, content_type.find(';')));
    type.erase(std::remove_if(type.begin(), type.end(), [](unsigned char c) { return std::isspace(c); }), type.end());
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const Named &named : kTypes)
        if (type == named.type) return named.demuxer;
    return {};
}

bool stream_fits_demuxer(std::string_view demuxer, const uint8_t *bytes, std::size_t size)
{
    if (demuxer == "ogg") {
        const std::string_view text(reinterpret_cast<const char *>(bytes), size);
        return text.find("OggS") != std::string_view::npos;
    }
    // Ogg under another name is refused before the frame search, which might find a chance match
    // in its payload.
    if (starts_with(bytes, size, "OggS")) return false;
    // A tag at the start is enough, since it may be longer than the bytes at hand.
    if (demuxer == "mp3") return starts_with(bytes, size, "ID3") || two_frames(bytes, size, 4, &mpeg_frame_size);
    if (demuxer == "aac") return two_frames(bytes, size, 7, &adts_frame_size);
    return false;
}

bool looks_like_hls(const uint8_t *bytes, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char *>(bytes), size);
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    // A plain M3U playlist can start with #EXTM3U too, so an HLS tag is also required.
    return text.substr(0, 7) == "#EXTM3U" && text.find("#EXT-X-") != std::string_view::npos;
}

} // namespace ondelys::audio
