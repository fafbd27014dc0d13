#include "station_playlist.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <map>

namespace ondelys::audio {

namespace {

std::string_view trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

} // namespace

bool looks_like_station_playlist(std::string_view url)
{
    url = url.substr(0, url.find_first_of("?#"));
    const std::string l = lower(url);
    for (const char *ext : {".pls", ".m3u", ".asx"}) { // not .m3u8: that is HLS, a stream itself
        const std::string_view e(ext);
        if (l.size() >= e.size() && l.compare(l.size() - e.size(), e.size(), e) == 0) return true;
    }
    return false;
}

namespace {

// An ASX file's entries: the href of each <ref>, in order (quoted with either quote).
std::vector<std::string> asx_refs(std::string_view text)
{
    const std::string l = lower(text);
    std::vector<std::string> out;
    for (std::size_t at = l.find("<ref"); at != std::string::npos; at = l.find("<ref", at + 4)) {
        const std::size_t close = l.find('>', at);
        const std::size_t href = l.find("href", at);
        if (href == std::string::npos || (close != std::string::npos && href > close)) continue;
        const std::size_t quote = l.find_first_of("\"'", href);
        if (quote == std::string::npos || (close != std::string::npos && quote > close)) continue;
        const std::size_t end = l.find(l[quote], quote + 1);
        if (end == std::string::npos) break;
        const std::string_view url = trim(text.substr(quote + 1, end - quote - 1));
        // Entities in an address are rare; the one that matters is the ampersand of a query.
        std::string plain;
        for (std::size_t i = 0; i < url.size(); ++i) {
            if (url.compare(i, 5, "&amp;") == 0) { plain += '&'; i += 4; }
            else plain += url[i];
        }
        // An address broken over lines is no address.
        if (!plain.empty() && plain.find_first_of("\r\n") == std::string::npos) out.push_back(std::move(plain));
    }
    return out;
}

} // namespace

std::vector<std::string> parse_station_playlist(std::string_view text)
{
    if (lower(text.substr(0, 512)).find("<asx") != std::string::npos) return asx_refs(text);
    const bool pls = lower(text.substr(0, 64)).find("[playlist]") != std::string::npos;
    std::map<int, std::string> numbered; // .pls entries may come in any order
    std::vector<std::string> out;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty()) continue;
        if (pls) {
            const auto eq = line.find('=');
            const std::string key = lower(trim(line.substr(0, eq)));
            if (eq == std::string_view::npos || key.rfind("file", 0) != 0) continue;
            int n = 0;
            for (char c : key.substr(4)) {
                if (!std::isdigit(static_cast<unsigned char>(c))) { n = -1; break; }
                // A number too long for an int sorts last rather than overflowing.
                n = n > (INT_MAX - 9) / 10 ? INT_MAX : n * 10 + (c - '0');
            }
            // "File1=" with nothing after it names no stream.
            const std::string_view url = trim(line.substr(eq + 1));
            if (n >= 0 && !url.empty()) numbered[n] = std::string(url);
        } else if (line.front() != '#') {
            out.emplace_back(line);
        }
    }
    for (auto &[n, url] : numbered) out.push_back(std::move(url));
    return out;
}

} // namespace ondelys::audio
