/* Ondelys audio engine: the C surface the player resolves with dlsym.
 *
 * Sample format: every stream is decoded to 44,100 Hz stereo 32-bit float.
 * Positions and lengths are byte counts of that format (8 bytes a frame),
 * so seconds = bytes / 352800.
 *
 * Threads: unless a function says otherwise it may be called from any
 * non-audio thread while streams play, and never from a DSP routine.
 * Sync routines run on the engine's notification thread; they may call
 * BASS_ChannelGetSyncTags, BASS_ChannelGetTags, BASS_ChannelIsActive and the
 * position queries.
 * Every failing call sets a per-thread code read by BASS_ErrorGetCode. */
#ifndef ONDELYS_AUDIO_H
#define ONDELYS_AUDIO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ONDELYS_AUDIO_API __attribute__((visibility("default")))

/* Error codes (BASS_ErrorGetCode). Every call sets the calling thread's code:
 * AUDIO_OK on success, one of these on failure. */
enum {
    AUDIO_OK = 0,
    AUDIO_ERROR_OPEN = 2,        /* file missing or unreadable; host refused, unknown or answered an HTTP error;
                                    plug-in file missing */
    AUDIO_ERROR_MEMORY = 1,      /* out of memory, or a device's stream table is full */
    AUDIO_ERROR_FORMAT = 41,     /* not audio we can decode: random bytes, an empty file, MP4/AAC without the
                                    plug-in, a station playlist with no entry */
    AUDIO_ERROR_HANDLE = 5,      /* not a valid stream, DSP or sync handle (freed streams included) */
    AUDIO_ERROR_NOT_INIT = 8,    /* no current device, or BASS_SetDevice/BASS_Free of one not initialised */
    AUDIO_ERROR_ALREADY = 14,    /* BASS_Init of a device already initialised */
    AUDIO_ERROR_DEVICE = 23,     /* no such device, it cannot be opened, or it went away (unplugged) */
    AUDIO_ERROR_PARAMETER = 20,  /* bad parameter: unknown attribute/option/sync type, position past the end,
                                    memory streams or file ranges (not supported) */
    AUDIO_ERROR_TIMEOUT = 40,    /* the server did not answer within the connect bound (8 s, option 11) */
    AUDIO_ERROR_CANCELLED = 50,  /* a URL opening given up by BASS_StreamCancelURLs or BASS_Free */
    AUDIO_ERROR_PLUGIN = 48,     /* plug-in refused (not ours, or wrong version) */
    AUDIO_ERROR_NOT_AVAILABLE = 37, /* asked of a stream that cannot do it (seek in block mode, no tags,
                                       length of a live stream) */
    AUDIO_ERROR_ENDED = 45,      /* a decode-only stream has given all its frames */
    AUDIO_ERROR_UNKNOWN = -1     /* a decoder failure while seeking */
};

/* Flags and values. */
#define AUDIO_UNICODE        0x80000000u /* path is UTF-16 (const char16_t *) */
#define AUDIO_SAMPLE_FLOAT   0x100u
#define AUDIO_STREAM_BLOCK   0x100000u   /* URL: no seeking, nothing kept after playing */
#define AUDIO_STREAM_AUTOFREE 0x40000u   /* freed when it ends or is stopped */
#define AUDIO_STREAM_DECODE  0x200000u   /* file: decoded on demand by BASS_ChannelGetData, never played */
#define AUDIO_CONFIG_NET_PLAYLIST 21     /* 1: follow .pls/.m3u/.asx station playlists */
#define AUDIO_CONFIG_FLOATDSP 9          /* DSP routines always get floats (always true here) */
#define AUDIO_CONFIG_BUFFER 2            /* accepted, no effect */
#define AUDIO_CONFIG_NET_TIMEOUT 11      /* the connect bound of URL streams, in ms (8000 unless set; 0: 8000) */
/* Ours, a test seam: with ONDELYS_AUDIO_OUTPUT=capture-stepped:DIR the capture devices
 * render only when asked. BASS_SetConfig(AUDIO_CONFIG_CAPTURE_ADVANCE, frames) renders
 * `frames` frames on every open capture device, in blocks of at most 8820, and returns
 * once they are written. Before each block it waits until every playing stream has
 * decoded what the block takes from it (or has reached its end), so what is written does
 * not depend on how loaded the machine is; a source that gives nothing for 10 s is
 * rendered as it stands (stalled). NOT_INIT when no stepped capture device is open.
 * Any non-audio thread, one at a time; not from a sync routine. */
#define AUDIO_CONFIG_CAPTURE_ADVANCE 0x10000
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
#define AUDIO_DEVICE_DEFAULT 2u          /* the sound server's default output */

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

/* Devices. -1 is device 0, the system default output; then one device per
 * output the sound server reports: a PulseAudio (or PipeWire) server's sinks
 * by their descriptions, the server's default flagged AUDIO_DEVICE_DEFAULT,
 * where a server answers while no device is open; SDL's outputs elsewhere or
 * with ONDELYS_AUDIO_OUTPUT=sdl; or "Capture 1" and "Capture 2" with
 * ONDELYS_AUDIO_OUTPUT=capture:DIR, where device N writes DIR/device-N.wav at the
 * pace of the clock (capture-stepped:DIR: as AUDIO_CONFIG_CAPTURE_ADVANCE asks).
 * On PulseAudio a device keeps a deep queue on the server (~0.4 s, against a
 * machine that stalls) and rewrites its part not heard yet when a stream
 * starts, stops, seeks, is freed or changes volume, so each is heard within
 * ~10 ms; with nothing to play it sleeps. A server that goes away (restarted,
 * crashed) is looked for again for as long as it takes: meanwhile the device
 * stays open, its streams stand where they were heard, and once the server
 * answers they play on from there (BASS_GetServerState tells of it). A server
 * back without the device's sink counts it lost after 3 s, as a card unplugged.
 * Thread contract for these: any non-audio thread; they serialise with
 * every other call. The current device belongs to the calling thread: once a
 * thread has chosen one (BASS_Init or BASS_SetDevice), another thread's choice
 * never changes where its streams go; a thread that has chosen none, or whose
 * device was freed, uses the device chosen last by any thread. */

/* Opens `device` (freq, flags, window and clsid are ignored: the output is
 * always 44.1 kHz stereo float) and makes it current. Fails with ALREADY if
 * it is open, DEVICE if there is no such output or it cannot be opened. */
ONDELYS_AUDIO_API int BASS_Init(int device, uint32_t freq, uint32_t flags, void *window, const void *clsid);
/* Frees the current device and every stream created on it; another open
 * device, if any, becomes current. URL openings aimed at it give up
 * (CANCELLED) as with BASS_StreamCancelURLs. Not from a DSP routine. */
ONDELYS_AUDIO_API int BASS_Free(void);
/* Chooses the device new streams are created on (NOT_INIT if not open). */
ONDELYS_AUDIO_API int BASS_SetDevice(int device);
/* The calling thread's current device, by its number in the last walk; -1
 * (NOT_INIT) when no device is open. */
ONDELYS_AUDIO_API int BASS_GetDevice(void);
/* Asking for device 0 re-enumerates the outputs, so cards plugged or
 * unplugged since show up; the strings stay valid until the next walk. A card
 * unplugged and plugged back between two walks keeps its name (SDL would
 * number it "Name (2)"); two cards of one name stay "Name" and "Name (2)".
 * Numbers follow the walk: an open device takes its output's new number. A
 * device whose card went away, or whose output the walk no longer lists, is
 * reached by no number any more (BASS_Init opens the number afresh); its
 * streams keep their handles until freed. */
ONDELYS_AUDIO_API int BASS_GetDeviceInfo(int device, AudioDeviceInfo *info);

/* Ours: whether the sound server behind the open devices answers: 1 while some
 * device looks for it, 0 when all reach it (and on backends without a server).
 * `outages`, when not NULL, is set to how many times the devices went from all
 * reaching their server to not, since the library was loaded, so that an outage
 * shorter than the caller's look is not missed. Any thread, from a sync routine
 * too; takes no lock and never waits. */
ONDELYS_AUDIO_API int BASS_GetServerState(uint32_t *outages);

/* Loads a format plug-in (libondelys_audio_aac.so: MP4, M4A and AAC files and
 * radio streams). Returns its handle, the same one if loaded again; plug-ins
 * stay loaded. Any thread. */
ONDELYS_AUDIO_API uint32_t BASS_PluginLoad(const void *file, uint32_t flags);
/* Options AUDIO_CONFIG_*: 21 follows station playlists, 11 sets the connect bound,
 * 9 and 2 are accepted; AUDIO_CONFIG_CAPTURE_ADVANCE is for tests (above).
 * Any thread. */
ONDELYS_AUDIO_API int BASS_SetConfig(uint32_t option, uint32_t value);

/* Opens a file on the current device and decodes its first frames before
 * returning, so a file that cannot play fails here (FORMAT or OPEN); it also
 * waits (at most 0.5 s) for about 0.37 s decoded ahead, so that Play starts
 * it at once. `mem`,
 * `offset` and `length` must be 0. Flags: AUDIO_UNICODE, AUDIO_SAMPLE_FLOAT,
 * AUDIO_STREAM_AUTOFREE. Any non-audio thread; does not block other calls
 * while the file opens. */
ONDELYS_AUDIO_API uint32_t BASS_StreamCreateFile(int mem, const void *file, uint64_t offset, uint64_t length, uint32_t flags);
/* With AUDIO_STREAM_DECODE the file is opened on no device (none need be
 * initialised) and decoded only when BASS_ChannelGetData asks, on the asking
 * thread: for measuring a track without playing it. Such a stream is reached
 * only by BASS_ChannelGetData and BASS_StreamFree. */
/* Fills `buffer` with up to `length` bytes (whole frames) of a decode-only
 * stream's next 44.1 kHz stereo float frames, decoding on the calling thread
 * without holding the engine's lock, so other calls go on meanwhile. Returns
 * the bytes written; (uint32_t)-1 with ENDED once every frame was given, HANDLE
 * for a stream that is not decode-only. One thread at a time per stream; any
 * non-audio thread. */
ONDELYS_AUDIO_API uint32_t BASS_ChannelGetData(uint32_t handle, void *buffer, uint32_t length);
/* Opens an HTTP(S) stream (ICY metadata asked for, dropped connections
 * reconnected) on the current device. Blocks the calling thread until the
 * stream plays or fails, never longer than the connect bound (8 s unless option
 * 11 says otherwise, then TIMEOUT). Follows .pls/.m3u/.asx playlists when option 21 is on,
 * entry after entry; an address whose first bytes are an HLS playlist plays its segments. The format is
 * the one the server's Content-Type names when the stream's first bytes agree,
 * else probed. Tag 5 of an Ogg stream is its comments' "StreamTitle='ARTIST -
 * TITLE';", renewed with each logical stream. `offset` must be 0;
 * `download_proc` and `user` are ignored. Other calls are not held up. */
ONDELYS_AUDIO_API uint32_t BASS_StreamCreateURL(const char *url, uint32_t offset, uint32_t flags, void *download_proc, void *user);
/* Ours: every BASS_StreamCreateURL under way in other threads gives up and
 * returns 0 (CANCELLED) within about 0.1 s (a host name still being resolved
 * holds it until the resolver answers); none of them makes a stream after
 * this call (one that made its stream just before returns it as usual).
 * Openings started afterwards are not touched. Any non-audio
 * thread, sync routines included. */
ONDELYS_AUDIO_API void BASS_StreamCancelURLs(void);

/* Starts or resumes; `restart` (or a stream that has ended) starts again from
 * the beginning, which a block-mode stream cannot (NOT_AVAILABLE once ended).
 * The sound starts at the earliest frame of the mix that can still be heard
 * (on PulseAudio ~10 ms after what is heard; elsewhere the first not
 * rendered), so what is given together (a start, the slides of a crossfade)
 * sounds together, to the frame; to start at a given
 * position of another stream, see BASS_ChannelAnchorCommands.
 * A file (any seekable stream) that is not playing starts only with ~0.46 s
 * decoded ahead; when that is not there yet (after a restart or a seek, or a
 * decoding that fell behind) the call waits for it, at most 0.5 s, then
 * starts it anyway. That wait holds no lock of the engine's: calls from other
 * threads and sync routines go on meanwhile, and a stream freed meanwhile (or
 * its card lost) makes the call fail with HANDLE (DEVICE). A restart's seek
 * to the beginning comes first, as BASS_ChannelSetPosition's would. A playing
 * stream, or one that cannot seek (URL streams), never waits.
 * DEVICE if the stream's card went away. Any non-audio thread. */
ONDELYS_AUDIO_API int BASS_ChannelPlay(uint32_t handle, int restart);
/* Stops, keeping the position (on PulseAudio, waits up to 0.1 s for the
 * output to take back what it queued past the stop); an auto-free stream is
 * freed. Any non-audio thread. */
ONDELYS_AUDIO_API int BASS_ChannelStop(uint32_t handle);
/* Frees the stream: after return its DSP routines are never called again;
 * a sync routine already handed to the notification thread may still run
 * once. Any non-audio thread, sync routines included. */
ONDELYS_AUDIO_API int BASS_StreamFree(uint32_t handle);
ONDELYS_AUDIO_API int BASS_ChannelFree(uint32_t handle);
/* AUDIO_ACTIVE_*: STALLED while a playing stream waits for network data;
 * STOPPED once it ended or its card went away. Cheap (an atomic read under a
 * short lock): fine to poll every 10 ms. Any non-audio thread and sync routines. */
ONDELYS_AUDIO_API uint32_t BASS_ChannelIsActive(uint32_t handle);

/* Bytes of 44.1 kHz stereo float. Exact when opened for WAV, Ogg, MP4 and
 * MP3 with an Info/LAME tag; otherwise estimated, and in every case set to
 * what was decoded once the end is reached. Live streams: NOT_AVAILABLE and
 * (uint64_t)-1. Cheap; any non-audio thread and sync routines. */
ONDELYS_AUDIO_API uint64_t BASS_ChannelGetLength(uint32_t handle, uint32_t mode);
/* Where the stream is in its device's mix at this moment, in bytes; cheap, as
 * above. On PulseAudio it is what is being heard (the server's clock); a track
 * whose end is queued but not yet heard is still PLAYING, its position moving
 * on to its length. On SDL the output renders long blocks (~186 ms) ahead of
 * what is heard; between two blocks a playing stream's position moves on with
 * the card's clock, so it advances smoothly and does not go back while it
 * plays, and a command given at the same moment takes effect up to one block
 * earlier, at the first frame not rendered yet. A stopped stream (a lost card
 * included) is where it stopped. With the capture backend it is what was
 * rendered. */
ONDELYS_AUDIO_API uint64_t BASS_ChannelGetPosition(uint32_t handle, uint32_t mode);
/* Sample-accurate (decodes from a little earlier and drops up to `pos`);
 * returns once the new position is ready to play. NOT_AVAILABLE in block
 * mode or on live streams. Any non-audio thread. */
ONDELYS_AUDIO_API int BASS_ChannelSetPosition(uint32_t handle, uint64_t pos, uint32_t mode);
/* pos / 352800 and back (rounded to whole frames); only check the handle. */
ONDELYS_AUDIO_API double BASS_ChannelBytes2Seconds(uint32_t handle, uint64_t pos);
ONDELYS_AUDIO_API uint64_t BASS_ChannelSeconds2Bytes(uint32_t handle, double seconds);

/* Volume (AUDIO_ATTRIB_VOL, 0..1, applied after the DSP routines). Setting it
 * while a slide of it runs makes the slide end at the new value, at the time
 * it was due to end. Takes effect at the first frame of the mix not rendered
 * yet, as BASS_ChannelPlay. Any non-audio thread. */
ONDELYS_AUDIO_API int BASS_ChannelSetAttribute(uint32_t handle, uint32_t attrib, float value);
/* Moves the volume linearly to `value` over `time_ms` of played sound, on the
 * output thread, from the first frame not rendered yet, as above.
 * Any non-audio thread. */
ONDELYS_AUDIO_API int BASS_ChannelSlideAttribute(uint32_t handle, uint32_t attrib, float value, uint32_t time_ms);
/* Ours: from this call on, the calling thread's BASS_ChannelPlay,
 * BASS_ChannelSetAttribute and BASS_ChannelSlideAttribute on streams of the
 * device of `handle` take effect at the frame of the mix where `handle`, as it
 * plays on, reaches byte `pos` of its sound; at once when it is already there
 * or does not play. So a crossfade given a little ahead of its mark begins on
 * it, however late the caller ran. Commands on one stream still take effect
 * in the order given: one given later for an earlier frame waits for those
 * before it. Handle 0 ends it; so does an invalid handle (HANDLE). Any
 * non-audio thread. */
ONDELYS_AUDIO_API int BASS_ChannelAnchorCommands(uint32_t handle, uint64_t pos);

/* Adds a routine called on the output thread with each block of the stream's
 * float stereo frames before the volume, highest priority first (equal
 * priorities in the order added). Returns its handle. Any non-audio thread. */
ONDELYS_AUDIO_API uint32_t BASS_ChannelSetDSP(uint32_t handle, DspRoutine routine, void *user, int priority);
/* After return the routine is not called again. Waits at most one output
 * block; never from a DSP routine. */
ONDELYS_AUDIO_API int BASS_ChannelRemoveDSP(uint32_t handle, uint32_t dsp);
/* AUDIO_SYNC_META (each new ICY title) or AUDIO_SYNC_OGG_CHANGE (each new
 * logical Ogg stream); `param` is ignored, `data` is 0. Routines run on the
 * engine's notification thread, one after another; the tags each notification
 * tells of come with it (BASS_ChannelGetSyncTags). Any non-audio thread. */
ONDELYS_AUDIO_API uint32_t BASS_ChannelSetSync(uint32_t handle, uint32_t type, uint64_t param, SyncRoutine routine, void *user);
/* AUDIO_TAG_ICY: "name:value" response headers (icy-name, icy-genre, ...),
 * each NUL-terminated, a second NUL at the end. AUDIO_TAG_META: the last
 * metadata block as received ("StreamTitle='...';StreamUrl='...';"), bytes
 * untouched. The text stays valid until this thread asks for tags again.
 * Any non-audio thread and sync routines. */
ONDELYS_AUDIO_API const char *BASS_ChannelGetTags(uint32_t handle, uint32_t tags);
/* Ours: in a sync routine of AUDIO_SYNC_META or AUDIO_SYNC_OGG_CHANGE on
 * `handle`, the tags (AUDIO_TAG_META or AUDIO_TAG_ICY, in BASS_ChannelGetTags'
 * form) as they were when the stream gave that notification, carried with it,
 * so a title that came after does not replace them. Takes no lock and never
 * waits, whatever other threads are doing with the engine. The text stays
 * valid until the routine returns. NOT_AVAILABLE (NULL) outside such a
 * routine, for another handle, or when the stream had none of that type. */
ONDELYS_AUDIO_API const char *BASS_ChannelGetSyncTags(uint32_t handle, uint32_t tags);

/* The calling thread's code from its last call. */
ONDELYS_AUDIO_API int BASS_ErrorGetCode(void);

#ifdef __cplusplus
}
#endif

#endif
