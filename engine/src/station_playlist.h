// Station playlists (.pls, .m3u, .asx) as radio directories hand them out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ondelys::audio {

// Whether a URL names a playlist rather than the stream itself (by extension).
bool looks_like_station_playlist(std::string_view url);

// Pure: the stream URLs listed, in order (FileN= entries of a .pls, the
// non-comment lines of an .m3u, the <ref href> of an .asx).
std::vector<std::string> parse_station_playlist(std::string_view text);

} // namespace ondelys::audio
