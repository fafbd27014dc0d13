/*
 * Parses the number off each reported name, then counts the names sharing that base in both lists
 * to decide whether the bare name can be listed again.
 */
#include "device_names.h"

#include <algorithm>

namespace ondelys::audio {

namespace {

// "Name (N)" with N >= 2 gives "Name"; anything else gives "".
std::string numbered_base(const std::string &name)
{
    if (name.size() < 5 || name.back() != ')') return {};
    const std::size_t open = name.rfind(" (");
    if (open == std::string::npos || open == 0) return {};
    // Nine digits at most keep std::stoi within int; a leading zero, as in "Card (02)", leaves the
    // name whole.
    const std::string digits = name.substr(open + 2, name.size() - open - 3);
    if (digits.empty() || digits.size() > 9 || digits[0] == '0'
        || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    if (std::stoi(digits) < 2) return {};
    return name.substr(0, open);
}

// How many names of `list` are `base` itself or one of its numbered twins.
std::size_t family_size(const std::vector<std::string> &list, const std::string &base)
{
    return std::size_t(std::count_if(list.begin(), list.end(),
                                     [&](const std::string &n) { return n == base || numbered_base(n) == base; }));
}

} // namespace

std::vector<std::string> listed_device_names(const std::vector<std::string> &sdl, const std::vector<std::string> &last)
{
    std::vector<std::string> out;
    out.reserve(sdl.size());
    for (const std::string &name : sdl) {
        const std::string base = numbered_base(name);
        // The count in `sdl` includes `name` itself, so 1 means no twin. If `last` held only "USB
        // (2)", its count would also be 1, hence the search for "USB" itself.
        const bool returned = !base.empty() && family_size(sdl, base) == 1 && family_size(last, base) == 1
                              && std::find(last.begin(), last.end(), base) != last.end();
        // One entry per input, in order: refresh_walk() pairs the results with sdl_names_ by
        // index.
        out.push_back(returned ? base : name);
    }
    return out;
}

} // namespace ondelys::audio
