/*
 * Reshapes header lines into NUL-separated entries and builds a title block, using no shared
 * state.
 */
#include "icy_headers.h"

#include <cstring>

namespace ondelys::audio {

std::string nul_separated_headers(const char *lines)
{
    std::string out;
    const char *p = lines;
    // Null or empty input skips the loop and gives a single NUL.
    while (p && *p) {
        const char *end = std::strchr(p, '\n');
        std::string line = end ? std::string(p, end) : std::string(p);
        // A last line without a newline sets p to null, which ends the loop.
        p = end ? end + 1 : nullptr;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const auto colon = line.find(':');
        if (colon != std::string::npos) {
            std::size_t value = colon + 1;
            while (value < line.size() && line[value] == ' ') ++value;
            line = line.substr(0, colon + 1) + line.substr(value);
        }
        out += line;
        out += '\0';
    }
    // Each entry already ends in a NUL, so this one completes the closing pair.
    out += '\0';
    return out;
}

std::string title_block(const std::string &artist, const std::string &title)
{
    if (title.empty()) return {};
    return "StreamTitle='" + (artist.empty() ? title : artist + " - " + title) + "';";
}

} // namespace ondelys::audio
