// The station playlist reader (.pls, .m3u and .asx as radio directories serve them)
// on any bytes: every address it gives is one trimmed, non-empty line; at most one a line,
// or one an ASX <ref>; an HLS playlist is told from sound by its tags.
#include "fuzz_check.h"
#include "station_playlist.h"
#include "stream_type.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

using namespace ondelys::audio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const std::vector<std::string> urls = parse_station_playlist(text);
    FUZZ_CHECK(urls.size() <= std::size_t(std::count(text.begin(), text.end(), '\n')) + 1
               + std::size_t(std::count(text.begin(), text.end(), '<')));
    for (const std::string &url : urls) {
        FUZZ_CHECK(!url.empty() && url.find('\n') == std::string::npos);
        FUZZ_CHECK(!std::isspace(static_cast<unsigned char>(url.front())));
        FUZZ_CHECK(!std::isspace(static_cast<unsigned char>(url.back())));
        looks_like_station_playlist(url);
    }
    looks_like_station_playlist(text);
    // An HLS playlist (.m3u8) is told from sound by its first bytes; FFmpeg reads the rest.
    if (looks_like_hls(data, size))
        FUZZ_CHECK(text.find("#EXTM3U") != std::string_view::npos && text.find("#EXT-X-") != std::string_view::npos);
    return 0;
}
