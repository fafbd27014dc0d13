// The ICY headers a radio server sent, as the tag of type 4 hands them out.
#pragma once

#include <string>

namespace ondelys::audio {

// Pure: "icy-name: X\r\nicy-br: 128\n" -> "icy-name:X\0icy-br:128\0\0" (blanks
// after the colon dropped, empty lines skipped, a double NUL at the end).
std::string nul_separated_headers(const char *lines);

} // namespace ondelys::audio
