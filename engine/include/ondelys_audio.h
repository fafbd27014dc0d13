/* Ondelys audio engine: the C surface the player resolves with dlsym.
 *
 * Sample format: every stream is decoded to 44,100 Hz stereo 32-bit float.
 * Positions and lengths are byte counts of that format (8 bytes a frame),
 * so seconds = bytes / 352800.
 *
 * Threads: unless a function says otherwise it may be called from any
 * non-audio thread while streams play, and never from a DSP routine.
 * Sync routines run on the engine's notification thread; they may call
 * BASS_ChannelGetTags, BASS_ChannelIsActive and the position queries.
 * Every failing call sets a per-thread code read by BASS_ErrorGetCode. */
#ifndef ONDELYS_AUDIO_H
#define ONDELYS_AUDIO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ONDELYS_AUDIO_API __attribute__((visibility("default")))

/* Error codes (BASS_ErrorGetCode). */
enum {
    AUDIO_OK = 0,
    AUDIO_ERROR_OPEN = 2,        /* file or host cannot be opened */
    AUDIO_ERROR_MEMORY = 1,      /* out of memory */
    AUDIO_ERROR_FORMAT = 41,     /* unsupported or unrecognised format */
    AUDIO_ERROR_HANDLE = 5,      /* not a valid stream, DSP or sync handle */
    AUDIO_ERROR_NOT_INIT = 8,    /* device not initialised */
    AUDIO_ERROR_ALREADY = 14,    /* device already initialised */
    AUDIO_ERROR_DEVICE = 23,     /* no such device */
    AUDIO_ERROR_PARAMETER = 20,  /* bad parameter */
    AUDIO_ERROR_TIMEOUT = 40,    /* connection timed out */
    AUDIO_ERROR_PLUGIN = 48,     /* plug-in refused (not ours, or wrong version) */
    AUDIO_ERROR_NOT_AVAILABLE = 37, /* asked of a stream that cannot do it (seek in block mode, no tags) */
    AUDIO_ERROR_UNKNOWN = -1
};

/* Flags and values. */
#define AUDIO_UNICODE        0x80000000u /* path is UTF-16 (const char16_t *) */
#define AUDIO_SAMPLE_FLOAT   0x100u
#define AUDIO_STREAM_BLOCK   0x100000u   /* URL: no seeking, nothing kept after playing */
#define AUDIO_STREAM_AUTOFREE 0x40000u   /* freed when it ends or is stopped */
#define AUDIO_CONFIG_NET_PLAYLIST 21     /* 1: follow .pls/.m3u station playlists */
#define AUDIO_CONFIG_FLOATDSP 9          /* DSP routines always get floats (always true here) */
#define AUDIO_CONFIG_BUFFER 2            /* accepted, no effect */
#define AUDIO_ATTRIB_VOL 2
#define AUDIO_SYNC_META 4                /* new ICY title */
#define AUDIO_SYNC_OGG_CHANGE 12         /* new logical Ogg stream */
#define AUDIO_TAG_ICY 4                  /* ICY response headers: NUL-separated, double NUL at the end */
#define AUDIO_TAG_META 5                 /* last ICY metadata block */
#define AUDIO_POS_BYTE 0
#define AUDIO_ACTIVE_STOPPED 0
#define AUDIO_ACTIVE_PLAYING 1
#define AUDIO_ACTIVE_STALLED 2
#define AUDIO_ACTIVE_PAUSED 3
#define AUDIO_DEVICE_ENABLED 1u

typedef struct AudioDeviceInfo {
    const char *name;   /* UTF-8, owned by the engine, valid until the next walk */
    const char *driver;
    uint32_t flags;     /* bit 0: enabled */
} AudioDeviceInfo;

/* Runs on the output thread, highest priority first: change the float stereo
 * frames in place; must not allocate, lock or wait. */
typedef void (*DspRoutine)(uint32_t dsp, uint32_t channel, void *buffer, uint32_t length_bytes, void *user);
/* Runs on the notification thread, never on the output thread. */
typedef void (*SyncRoutine)(uint32_t sync, uint32_t channel, uint32_t data, void *user);

/* Devices. -1 is device 0, the system default output. */
ONDELYS_AUDIO_API int BASS_Init(int device, uint32_t freq, uint32_t flags, void *window, const void *clsid);
ONDELYS_AUDIO_API int BASS_Free(void);
ONDELYS_AUDIO_API int BASS_SetDevice(int device);
ONDELYS_AUDIO_API int BASS_GetDeviceInfo(int device, AudioDeviceInfo *info);

ONDELYS_AUDIO_API uint32_t BASS_PluginLoad(const void *file, uint32_t flags);
ONDELYS_AUDIO_API int BASS_SetConfig(uint32_t option, uint32_t value);

/* Streams are created on the current device. */
ONDELYS_AUDIO_API uint32_t BASS_StreamCreateFile(int mem, const void *file, uint64_t offset, uint64_t length, uint32_t flags);
ONDELYS_AUDIO_API uint32_t BASS_StreamCreateURL(const char *url, uint32_t offset, uint32_t flags, void *download_proc, void *user);

ONDELYS_AUDIO_API int BASS_ChannelPlay(uint32_t handle, int restart);
ONDELYS_AUDIO_API int BASS_ChannelStop(uint32_t handle);
ONDELYS_AUDIO_API int BASS_StreamFree(uint32_t handle);
ONDELYS_AUDIO_API int BASS_ChannelFree(uint32_t handle);
ONDELYS_AUDIO_API uint32_t BASS_ChannelIsActive(uint32_t handle);

ONDELYS_AUDIO_API uint64_t BASS_ChannelGetLength(uint32_t handle, uint32_t mode);
ONDELYS_AUDIO_API uint64_t BASS_ChannelGetPosition(uint32_t handle, uint32_t mode);
ONDELYS_AUDIO_API int BASS_ChannelSetPosition(uint32_t handle, uint64_t pos, uint32_t mode);
ONDELYS_AUDIO_API double BASS_ChannelBytes2Seconds(uint32_t handle, uint64_t pos);
ONDELYS_AUDIO_API uint64_t BASS_ChannelSeconds2Bytes(uint32_t handle, double seconds);

ONDELYS_AUDIO_API int BASS_ChannelSetAttribute(uint32_t handle, uint32_t attrib, float value);
ONDELYS_AUDIO_API int BASS_ChannelSlideAttribute(uint32_t handle, uint32_t attrib, float value, uint32_t time_ms);

ONDELYS_AUDIO_API uint32_t BASS_ChannelSetDSP(uint32_t handle, DspRoutine routine, void *user, int priority);
ONDELYS_AUDIO_API int BASS_ChannelRemoveDSP(uint32_t handle, uint32_t dsp);
ONDELYS_AUDIO_API uint32_t BASS_ChannelSetSync(uint32_t handle, uint32_t type, uint64_t param, SyncRoutine routine, void *user);
ONDELYS_AUDIO_API const char *BASS_ChannelGetTags(uint32_t handle, uint32_t tags);

ONDELYS_AUDIO_API int BASS_ErrorGetCode(void);

#ifdef __cplusplus
}
#endif

#endif
