// What a format plug-in exports, shared by the core and libondelys_audio_aac.
#pragma once

#include <stdint.h>

#define ONDELYS_AUDIO_PLUGIN_MAGIC 0x4F4E4450u /* "ONDP" */
#define ONDELYS_AUDIO_PLUGIN_ABI 1u
#define ONDELYS_AUDIO_PLUGIN_ENTRY "ondelys_audio_plugin"

typedef struct OndelysAudioPlugin {
    uint32_t magic;
    uint32_t abi_version;
    const char *name;
    /* Comma-separated libavformat demuxer and libavcodec decoder names the
     * plug-in makes available to the core. */
    const char *demuxers;
    const char *decoders;
    /* 0 when the FFmpeg loaded in this process really provides them. */
    int (*check)(void);
} OndelysAudioPlugin;

typedef const OndelysAudioPlugin *(*OndelysAudioPluginEntry)(void);
