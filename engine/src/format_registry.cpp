/*
 * Holds the demuxer and decoder names that may be used, starting from a built-in set that later
 * calls extend. Readers get the demuxers as one comma-joined string or test a single name, and the
 * lock makes each call see whole lists.
 */
#include "format_registry.h"

#include <algorithm>
#include <sstream>

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace ondelys::audio {

namespace {

void append_names(std::vector<std::string> &to, const std::string &list)
{
    // Empty pieces are dropped, so "a,,b" adds a and b; spaces stay part of a name and duplicates
    // are kept.
    std::stringstream in(list);
    std::string name;
    while (std::getline(in, name, ','))
        if (!name.empty()) to.push_back(name);
}

} // namespace

FormatRegistry::FormatRegistry()
{
    // Ogg carries Vorbis, Opus and FLAC; AIFF holds plain PCM.
    append_names(demuxers_, "mp3,wav,ogg,flac,aiff,wv");
    append_names(decoders_, "mp3float,mp3,mp2float,mp2,vorbis,libvorbis,opus,libopus,flac,wavpack");
}

void FormatRegistry::add(const std::string &demuxers, const std::string &decoders)
{
    MutexLock lock(mutex_);
    // Both lists grow under one lock, so no reader sees them half extended.
    append_names(demuxers_, demuxers);
    append_names(decoders_, decoders);
}

std::string FormatRegistry::demuxer_whitelist() const
{
    MutexLock lock(mutex_);
    std::string out;
    for (const auto &name : demuxers_) {
        if (!out.empty()) out += ',';
        out += name;
    }
    return out;
}

bool FormatRegistry::demuxer_allowed(const std::string &name) const
{
    MutexLock lock(mutex_);
    return std::find(demuxers_.begin(), demuxers_.end(), name) != demuxers_.end();
}

// The PCM range is tested by id before the lock is taken; other codecs need an exact name match.
bool FormatRegistry::decoder_allowed(const char *name, int codec_id) const
{
    // Plain PCM (what WAV holds) needs no listing one by one.
    if (codec_id >= AV_CODEC_ID_FIRST_AUDIO && codec_id < AV_CODEC_ID_ADPCM_IMA_QT) return true;
    MutexLock lock(mutex_);
    for (const auto &allowed : decoders_)
        if (allowed == name) return true;
    return false;
}

} // namespace ondelys::audio
