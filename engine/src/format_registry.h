// Which demuxers and decoders streams may use: the core's own (MP3, WAV,
// Ogg) plus those registered by loaded plug-ins.
#pragma once

#include "mutex.h"

#include <string>
#include <vector>

namespace ondelys::audio {

class FormatRegistry {
public:
    FormatRegistry();

    // Any thread. Adds comma-separated names.
    void add(const std::string &demuxers, const std::string &decoders) EXCLUDES(mutex_);

    // Any thread: the value for libavformat's "format_whitelist" option.
    std::string demuxer_whitelist() const EXCLUDES(mutex_);
    // Any thread: whether a demuxer (by libavformat name) may run.
    bool demuxer_allowed(const std::string &name) const EXCLUDES(mutex_);
    // Any thread: whether a decoder (by libavcodec name and codec id) may run.
    bool decoder_allowed(const char *name, int codec_id) const EXCLUDES(mutex_);

private:
    mutable Mutex mutex_; // plug-ins load while streams open
    std::vector<std::string> demuxers_ GUARDED_BY(mutex_);
    std::vector<std::string> decoders_ GUARDED_BY(mutex_);
};

} // namespace ondelys::audio
