// The engine behind the C API: devices, streams, plug-ins, options and the
// notification thread. One instance per process.
//
// Threads: every public function may be called from any thread except an
// output thread (DSP routines); they serialise on `mutex_`, which the output
// threads never take, and none is called with it held. Opening a file or URL, and
// a play's wait for its cushion, happen outside the lock so a slow server or decoder
// never blocks the player's polling of other streams. Each function sets the
// calling thread's error code.
#pragma once

#include "format_registry.h"
#include "mixer.h"
#include "mutex.h"
#include "ondelys_audio.h"
#include "output.h"
#include "pipewire_output.h"
#include "stream.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ondelys::audio {

class Engine {
public:
    static Engine &instance();
    ~Engine();

    bool init(int device) EXCLUDES(mutex_);
    bool free_current() EXCLUDES(mutex_);
    bool set_device(int device) EXCLUDES(mutex_);
    int get_device() EXCLUDES(mutex_); // -1 with NOT_INIT when none is open
    bool device_info(int device, AudioDeviceInfo *info) EXCLUDES(mutex_);

    uint32_t plugin_load(const std::string &path) EXCLUDES(mutex_);
    bool set_config(uint32_t option, uint32_t value) EXCLUDES(mutex_);

    uint32_t create_file(const std::string &path, uint32_t flags) EXCLUDES(mutex_);
    uint32_t create_url(const std::string &url, uint32_t flags) EXCLUDES(mutex_);
    // A decode-only stream's next frames, decoded on the caller's thread outside mutex_.
    uint32_t decode_data(uint32_t handle, float *buffer, uint32_t length_bytes) EXCLUDES(mutex_);
    void cancel_url_opens() EXCLUDES(mutex_);

    bool play(uint32_t handle, bool restart) EXCLUDES(mutex_);
    bool stop(uint32_t handle) EXCLUDES(mutex_);
    bool free_stream(uint32_t handle) EXCLUDES(mutex_);
    uint32_t is_active(uint32_t handle) EXCLUDES(mutex_);

    uint64_t length(uint32_t handle, uint32_t mode) EXCLUDES(mutex_);
    uint64_t position(uint32_t handle, uint32_t mode) EXCLUDES(mutex_);
    bool set_position(uint32_t handle, uint64_t pos, uint32_t mode) EXCLUDES(mutex_);
    bool valid(uint32_t handle) EXCLUDES(mutex_);

    bool set_attribute(uint32_t handle, uint32_t attrib, float value) EXCLUDES(mutex_);
    bool slide_attribute(uint32_t handle, uint32_t attrib, float value, uint32_t time_ms) EXCLUDES(mutex_);
    bool anchor_commands(uint32_t handle, uint64_t pos) EXCLUDES(mutex_);

    uint32_t set_dsp(uint32_t handle, DspRoutine routine, void *user, int priority) EXCLUDES(mutex_);
    bool remove_dsp(uint32_t handle, uint32_t dsp) EXCLUDES(mutex_);
    uint32_t set_sync(uint32_t handle, uint32_t type, SyncRoutine routine, void *user) EXCLUDES(mutex_);
    const char *tags(uint32_t handle, uint32_t type) EXCLUDES(mutex_);
    // In a sync routine: the tags its notification carries. Takes no lock.
    const char *sync_tags(uint32_t handle, uint32_t type);

private:
    struct Device {
        uint64_t generation;
        std::string name;               // its output in the walk: numbers follow names between walks
        std::unique_ptr<Mixer> mixer;   // outlives `output`, whose thread renders it
        std::unique_ptr<Output> output;
        bool lost = false;              // its card went away: its streams stay stopped
    };
    using DeviceMap = std::map<int, Device>;
    struct Sync {
        uint32_t handle;
        uint32_t type;
        SyncRoutine routine;
        void *user;
    };
    struct StreamRecord {
        Device *owner;                  // in devices_ or orphans_; nodes never move
        // Shared with a play waiting for its cushion without the lock, so that freeing the
        // stream meanwhile leaves it whole until that play has looked again.
        std::shared_ptr<Stream> stream;
        std::vector<Sync> syncs;
    };
    struct Event {
        uint32_t stream;
        uint32_t type;
        StreamTags tags; // as the decoder thread posted them
    };
    struct Call {
        Sync sync;
        const Event *event; // in the notifier's batch, which outlives the calls
    };

    Engine() = default;
    // Where a new stream goes: the current device as it is now, and whether to follow playlists.
    struct Target {
        int device;
        uint64_t generation;
        bool follow_playlists;
        std::chrono::milliseconds connect_timeout;
    };
    std::optional<Target> current_target() EXCLUDES(mutex_);
    int current_device() REQUIRES(mutex_); // the calling thread's, else current_
    // `cancel`: a URL opening's flag, checked once more before the stream is handed out.
    uint32_t add_stream(std::unique_ptr<Decoder> decoder, uint32_t flags, int device, uint64_t generation,
                        const std::atomic<bool> *cancel = nullptr) EXCLUDES(mutex_);
    StreamRecord *find(uint32_t handle) REQUIRES(mutex_); // sets the handle error when absent
    uint64_t command_frame(const StreamRecord &rec) REQUIRES(mutex_); // where a command on it lands
    void release_stream(uint32_t handle) REQUIRES(mutex_);
    bool use_capture() REQUIRES(mutex_);
    void walk_pulse(const std::vector<PulseSink> &sinks) REQUIRES(mutex_);
    void refresh_walk() REQUIRES(mutex_);
    void follow_walk() REQUIRES(mutex_);
    void orphan(DeviceMap::iterator it) REQUIRES(mutex_);
    void drop_idle_orphans() REQUIRES(mutex_);
    int device_count() REQUIRES(mutex_);
    void post(uint32_t stream, uint32_t type, const StreamTags &tags) EXCLUDES(events_mutex_); // decoder threads
    void kick_notifier() EXCLUDES(events_mutex_); // any thread but an output thread
    bool worth_watching() REQUIRES(mutex_);
    void notifier_loop() EXCLUDES(mutex_, events_mutex_);
    void stop_notifier() EXCLUDES(mutex_, events_mutex_);

    Mutex mutex_; // guards the fields below it up to the event queue's
    DeviceMap devices_ GUARDED_BY(mutex_); // by their number in the last walk
    // Open devices no number reaches any more (lost, or gone from the walk), kept while
    // streams of theirs exist so that those handles stay valid; never current.
    std::vector<DeviceMap::node_type> orphans_ GUARDED_BY(mutex_);
    int current_ GUARDED_BY(mutex_) = -1; // chosen last by any thread; -1: none initialised
    uint64_t next_generation_ GUARDED_BY(mutex_) = 1;
    std::map<uint32_t, StreamRecord> streams_ GUARDED_BY(mutex_);
    // Decode-only streams: on no device; each decodes on the thread that asks for data,
    // under its own lock. Shared so that freeing one while it decodes waits for nothing.
    struct DecodeOnly {
        Mutex mutex;
        std::unique_ptr<Decoder> decoder GUARDED_BY(mutex);
        std::vector<float> pending GUARDED_BY(mutex); // decoded, not given yet
        std::size_t given GUARDED_BY(mutex) = 0;      // samples of `pending` already given
        bool ended GUARDED_BY(mutex) = false;
    };
    std::map<uint32_t, std::shared_ptr<DecodeOnly>> decodes_ GUARDED_BY(mutex_);
    uint32_t next_handle_ GUARDED_BY(mutex_) = 1; // streams, DSPs, syncs and plug-ins share one counter
    FormatRegistry formats_;             // has its own lock: read while opening outside mutex_
    std::map<std::string, uint32_t> plugins_ GUARDED_BY(mutex_);
    // URL openings under way, each on its caller's stack until it returns, with the
    // device generation it aims at; their flags are set by cancel_url_opens and by
    // freeing that device.
    struct UrlOpening {
        uint64_t generation;
        std::atomic<bool> cancel{false};
    };
    std::vector<UrlOpening *> url_openings_ GUARDED_BY(mutex_);
    bool follow_playlists_ GUARDED_BY(mutex_) = false;
    std::chrono::milliseconds connect_timeout_ GUARDED_BY(mutex_){8000}; // option 11
    std::string capture_dir_ GUARDED_BY(mutex_); // non-empty: the capture backend
    bool capture_stepped_ GUARDED_BY(mutex_) = false; // its devices render as tests advance them
    bool sdl_ready_ GUARDED_BY(mutex_) = false;
    // The last device walk; its c_str()s are handed out.
    std::vector<std::string> walk_names_ GUARDED_BY(mutex_);
    std::vector<uint32_t> walk_flags_ GUARDED_BY(mutex_); // AUDIO_DEVICE_* of the same outputs
    // The backend's names for the same outputs ("" for the default), to open them by: SDL's
    // names, or the PulseAudio sinks' own.
    std::vector<std::string> sdl_names_ GUARDED_BY(mutex_);
    std::string walk_driver_ GUARDED_BY(mutex_);
    bool walk_capture_ GUARDED_BY(mutex_) = false; // which backend the last walk listed
    bool walk_pulse_ GUARDED_BY(mutex_) = false;   // the last walk was a PulseAudio server's
    PulseDirectory pulse_directory_ GUARDED_BY(mutex_);
    bool walk_pipewire_ GUARDED_BY(mutex_) = false; // the last walk was a PipeWire server's
    PipewireDirectory pipewire_directory_ GUARDED_BY(mutex_);

    Mutex events_mutex_; // guards the event queue and the notifier's flags; decoder threads post
    std::condition_variable events_cv_;
    std::vector<Event> events_ GUARDED_BY(events_mutex_);
    bool notifier_kicked_ GUARDED_BY(events_mutex_) = false; // something may now need watching
    bool notifier_stop_ GUARDED_BY(events_mutex_) = false;
    // Started by the first init (under mutex_), stopped with the last device, by a thread
    // that holds neither lock.
    std::thread notifier_;
    // The notifier thread's: the event whose routine runs now, if any.
    static thread_local const Event *running_event_;
};

} // namespace ondelys::audio
