// The ICY headers a radio server sent, as the tag of type 4 hands them out, and the
// metadata block of tag 5.
#pragma once

#include <string>

namespace ondelys::audio {

// Pure: "icy-name: X\r\nicy-br: 128\n" -> "icy-name:X\0icy-br:128\0\0" (blanks
// after the colon dropped, empty lines skipped, a double NUL at the end).
std::string nul_separated_headers(const char *lines);

// Pure: a stream's comments as an ICY metadata block, the form titles take for the
// player: ("A", "T") -> "StreamTitle='A - T';", ("", "T") -> "StreamTitle='T';"; "" when
// there is no title.
std::string title_block(const std::string &artist, const std::string &title);

} // namespace ondelys::audio
