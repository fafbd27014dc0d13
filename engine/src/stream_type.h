// What a radio server says it sends, and whether its first bytes bear it out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ondelys::audio {

// Pure: the demuxer a Content-Type names ("audio/mpeg" -> "mp3", "audio/aacp" -> "aac",
// "application/ogg" -> "ogg"; case and parameters ignored), or "" when it names none of
// ours and the format must be probed.
std::string demuxer_for_content_type(std::string_view content_type);

// Pure: whether `bytes`, the first of a stream, can be what `demuxer` reads: an Ogg page,
// or two MPEG audio (mp3) or ADTS (aac) frame headers one frame apart. A live stream
// may begin in the middle of a frame, so the frames are looked for anywhere.
bool stream_fits_demuxer(std::string_view demuxer, const uint8_t *bytes, std::size_t size);

// Whether a stream's first bytes are an HLS playlist (#EXTM3U with #EXT-X- tags) rather
// than sound: such a station is played segment after segment by FFmpeg's HLS demuxer.
bool looks_like_hls(const uint8_t *bytes, std::size_t size);

} // namespace ondelys::audio
