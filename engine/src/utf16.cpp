/*
 * Converts UTF-16 to UTF-8 one code point at a time; a null pointer gives an empty string.
 */
#include "utf16.h"

namespace ondelys::audio {

std::string utf16_to_utf8(const char16_t *text)
{
    std::string out;
    for (const char16_t *p = text; p && *p; ++p) {
        char32_t c = *p;
        // Reading p[1] stays inside the string: *p is not NUL, so p[1] is at worst the terminator.
        if (c >= 0xd800 && c < 0xdc00 && p[1] >= 0xdc00 && p[1] < 0xe000) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            c = 0x10000 + ((c - 0xd800) << 10) + (p[1] - 0xdc00);
            ++p;
        } else if (c >= 0xd800 && c < 0xe000) {
            c = 0xfffd;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xc0 | (c >> 6));
            out += char(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            out += char(0xe0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3f));
            out += char(0x80 | (c & 0x3f));
        } else {
            out += char(0xf0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3f));
            out += char(0x80 | ((c >> 6) & 0x3f));
            out += char(0x80 | (c & 0x3f));
        }
    }
    return out;
}

} // namespace ondelys::audio
