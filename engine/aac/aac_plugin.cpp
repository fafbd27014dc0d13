// The MP4/AAC plug-in: tells the core which FFmpeg demuxers and decoders it
// may use for MP4, M4A and raw AAC (files and radio streams), after checking
// that the FFmpeg in this process has them.
#include "plugin_abi.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

int check()
{
    return av_find_input_format("mp4") && av_find_input_format("aac") && avcodec_find_decoder_by_name("aac") ? 0 : 1;
}

const OndelysAudioPlugin plugin = {
    ONDELYS_AUDIO_PLUGIN_MAGIC,
    ONDELYS_AUDIO_PLUGIN_ABI,
    "MP4/AAC",
    "mov,aac",
    "aac,aac_fixed,aac_latm",
    &check,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const OndelysAudioPlugin *ondelys_audio_plugin(void) { return &plugin; }
