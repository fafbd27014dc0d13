#include "output.h"

namespace ondelys::audio {

namespace {
// Lock-free, so the output threads may change them.
std::atomic<int> g_away{0};
std::atomic<uint32_t> g_outages{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<uint32_t>::is_always_lock_free);
} // namespace

void ServerLink::went_away()
{
    if (away_.exchange(true)) return;
    if (g_away.fetch_add(1) == 0) g_outages.fetch_add(1);
}

void ServerLink::came_back()
{
    if (away_.exchange(false)) g_away.fetch_sub(1);
}

ServerState server_state()
{
    // Read in this order: an outage that begins between the two loads still counts.
    const uint32_t outages = g_outages.load();
    return {g_away.load() > 0, outages};
}

} // namespace ondelys::audio
