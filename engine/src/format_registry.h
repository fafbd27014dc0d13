// Which demuxers and decoders streams may use: the core's own (MP3, WAV,
// Ogg) plus those registered by loaded plug-ins.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace ondelys::audio {

class FormatRegistry {
public:
    FormatRegistry();

    // Any thread. Adds comma-separated names.
    void add(const std::string &demuxers, const std::string &decoders);

    // Any thread: the value for libavformat's "format_whitelist" option.
    std::string demuxer_whitelist() const;
    // Any thread: whether a demuxer (by libavformat name) may run.
    bool demuxer_allowed(const std::string &name) const;
    // Any thread: whether a decoder (by libavcodec name and codec id) may run.
    bool decoder_allowed(const char *name, int codec_id) const;

private:
    mutable std::mutex mutex_; // guards the two lists; plug-ins load while streams open
    std::vector<std::string> demuxers_;
    std::vector<std::string> decoders_;
};

} // namespace ondelys::audio
