// The names the device walk lists for the outputs SDL reports.
#pragma once

#include <string>
#include <vector>

namespace ondelys::audio {

// SDL keeps a card that went away in its list until it is next asked for the list, and
// names a card that arrives meanwhile under the same name "Name (2)" (then "(3)", ...).
// So a card unplugged and plugged back between two walks would come back renamed, and a
// deck following it by name would lose it. Such a name is listed as "Name" again when
// it can only be that card: the last walk listed "Name" alone, with no "Name (N)", and
// this walk has no other "Name" nor "Name (N)". Two cards that really share a name
// keep SDL's numbers. `sdl` is SDL's list, `last` what the previous walk listed.
std::vector<std::string> listed_device_names(const std::vector<std::string> &sdl, const std::vector<std::string> &last);

} // namespace ondelys::audio
