// A stream's DSP routines: an immutable list, highest priority first, that the
// output thread reads through one atomic pointer. Writers publish a new list
// and retire the old one once the output thread is past it.
#pragma once

#include "ondelys_audio.h"

#include <cstdint>
#include <vector>

namespace ondelys::audio {

struct DspEntry {
    uint32_t handle;
    DspRoutine routine;
    void *user;
    int priority;
};

struct DspList {
    std::vector<DspEntry> entries;

    // A copy with `entry` placed after the entries of higher or equal priority.
    DspList with(const DspEntry &entry) const
    {
        DspList out;
        out.entries.reserve(entries.size() + 1);
        bool placed = false;
        for (const auto &e : entries) {
            if (!placed && entry.priority > e.priority) {
                out.entries.push_back(entry);
                placed = true;
            }
            out.entries.push_back(e);
        }
        if (!placed) out.entries.push_back(entry);
        return out;
    }

    DspList without(uint32_t handle) const
    {
        DspList out;
        for (const auto &e : entries)
            if (e.handle != handle) out.entries.push_back(e);
        return out;
    }

    bool contains(uint32_t handle) const
    {
        for (const auto &e : entries)
            if (e.handle == handle) return true;
        return false;
    }
};

} // namespace ondelys::audio
