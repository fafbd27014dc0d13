// The engine's small text readers of bytes it did not write: the ICY headers a
// server sends, and a caller's UTF-16 path (unpaired surrogates included),
// which must come out as valid UTF-8.
#include "fuzz_check.h"
#include "icy_headers.h"
#include "utf16.h"

#include <cstdint>
#include <cstring>
#include <string>

using namespace ondelys::audio;

namespace {

bool ValidUtf8(const std::string &s)
{
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        char32_t cp = n == 1 ? c : c & (0x7f >> n);
        for (std::size_t k = 1; k < n; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t >> 6) != 2) return false;
            cp = (cp << 6) | (t & 0x3f);
        }
        static const char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10ffff || (cp >= 0xd800 && cp < 0xe000)) return false;
        i += n;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const std::string lines(reinterpret_cast<const char *>(data), size);
    const std::string headers = nul_separated_headers(lines.c_str());
    FUZZ_CHECK(headers.size() >= 1 && headers.back() == '\0');
    FUZZ_CHECK(headers.size() == 1 || headers.compare(headers.size() - 2, 2, std::string(2, '\0')) == 0);
    FUZZ_CHECK(headers.find(std::string(2, '\0')) == headers.size() - 2 || headers.size() == 1);

    std::u16string path(size / 2, u'\0');
    std::memcpy(path.data(), data, path.size() * 2);
    FUZZ_CHECK(ValidUtf8(utf16_to_utf8(path.c_str())));
    return 0;
}
