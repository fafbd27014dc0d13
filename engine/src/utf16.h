// UTF-16 paths from the player (flag AUDIO_UNICODE) to the UTF-8 the C
// library and FFmpeg take.
#pragma once

#include <string>

namespace ondelys::audio {

// Pure: a NUL-terminated UTF-16 string; unpaired surrogates become U+FFFD.
std::string utf16_to_utf8(const char16_t *text);

} // namespace ondelys::audio
