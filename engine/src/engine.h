// The engine behind the C API: devices, streams, plug-ins, options and the
// notification thread. One instance per process.
//
// Threads: every public function may be called from any thread except an
// output thread (DSP routines); they serialise on `mutex_`, which the output
// threads never take. Opening a file or URL happens outside the lock so a slow
// server never blocks the player's polling of other streams. Each function
// sets the calling thread's error code.
#pragma once

#include "format_registry.h"
#include "mixer.h"
#include "ondelys_audio.h"
#include "output.h"
#include "stream.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ondelys::audio {

class Engine {
public:
    static Engine &instance();
    ~Engine();

    bool init(int device);
    bool free_current();
    bool set_device(int device);
    int get_device();                    // -1 with NOT_INIT when none is open
    bool device_info(int device, AudioDeviceInfo *info);

    uint32_t plugin_load(const std::string &path);
    bool set_config(uint32_t option, uint32_t value);

    uint32_t create_file(const std::string &path, uint32_t flags);
    uint32_t create_url(const std::string &url, uint32_t flags);
    void cancel_url_opens();

    bool play(uint32_t handle, bool restart);
    bool stop(uint32_t handle);
    bool free_stream(uint32_t handle);
    uint32_t is_active(uint32_t handle);

    uint64_t length(uint32_t handle, uint32_t mode);
    uint64_t position(uint32_t handle, uint32_t mode);
    bool set_position(uint32_t handle, uint64_t pos, uint32_t mode);
    bool valid(uint32_t handle);

    bool set_attribute(uint32_t handle, uint32_t attrib, float value);
    bool slide_attribute(uint32_t handle, uint32_t attrib, float value, uint32_t time_ms);
    bool anchor_commands(uint32_t handle, uint64_t pos);

    uint32_t set_dsp(uint32_t handle, DspRoutine routine, void *user, int priority);
    bool remove_dsp(uint32_t handle, uint32_t dsp);
    uint32_t set_sync(uint32_t handle, uint32_t type, SyncRoutine routine, void *user);
    const char *tags(uint32_t handle, uint32_t type);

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
        std::unique_ptr<Stream> stream;
        std::vector<Sync> syncs;
    };
    struct Event {
        uint32_t stream;
        uint32_t type;
    };
    struct Call {
        Sync sync;
        uint32_t stream;
    };

    Engine() = default;
    // Where a new stream goes: the current device as it is now, and whether to follow playlists.
    struct Target {
        int device;
        uint64_t generation;
        bool follow_playlists;
        std::chrono::milliseconds connect_timeout;
    };
    std::optional<Target> current_target();
    int current_device();                // with mutex_ held: the calling thread's, else current_
    // `cancel`: a URL opening's flag, checked once more before the stream is handed out.
    uint32_t add_stream(std::unique_ptr<Decoder> decoder, uint32_t flags, int device, uint64_t generation,
                        const std::atomic<bool> *cancel = nullptr);
    StreamRecord *find(uint32_t handle); // with mutex_ held; sets the handle error when absent
    uint64_t command_frame(const StreamRecord &rec); // with mutex_ held: where a command on it lands
    void release_stream(uint32_t handle);  // with mutex_ held
    bool use_capture();                  // with mutex_ held
    void walk_pulse(const std::vector<PulseSink> &sinks); // with mutex_ held
    void refresh_walk();                 // with mutex_ held
    void follow_walk();                  // with mutex_ held
    void orphan(DeviceMap::iterator it); // with mutex_ held
    void drop_idle_orphans();            // with mutex_ held
    int device_count();                  // with mutex_ held
    void post(uint32_t stream, uint32_t type); // decoder threads
    void kick_notifier();                // any thread but an output thread
    bool worth_watching();               // with mutex_ held
    void notifier_loop();
    void stop_notifier();

    std::mutex mutex_; // guards everything below except the event queue
    DeviceMap devices_;                  // by their number in the last walk
    // Open devices no number reaches any more (lost, or gone from the walk), kept while
    // streams of theirs exist so that those handles stay valid; never current.
    std::vector<DeviceMap::node_type> orphans_;
    int current_ = -1;                   // chosen last by any thread; -1: none initialised
    uint64_t next_generation_ = 1;
    std::map<uint32_t, StreamRecord> streams_;
    uint32_t next_handle_ = 1;           // streams, DSPs, syncs and plug-ins share one counter
    FormatRegistry formats_;             // has its own lock: read while opening outside mutex_
    std::map<std::string, uint32_t> plugins_;
    // URL openings under way, each on its caller's stack until it returns, with the
    // device generation it aims at; their flags are set by cancel_url_opens and by
    // freeing that device.
    struct UrlOpening {
        uint64_t generation;
        std::atomic<bool> cancel{false};
    };
    std::vector<UrlOpening *> url_openings_;
    bool follow_playlists_ = false;
    std::chrono::milliseconds connect_timeout_{8000}; // option 11
    std::string capture_dir_;            // non-empty: the capture backend
    bool capture_stepped_ = false;       // its devices render as tests advance them
    bool sdl_ready_ = false;
    std::vector<std::string> walk_names_; // the last device walk; its c_str()s are handed out
    std::vector<uint32_t> walk_flags_;    // AUDIO_DEVICE_* of the same outputs
    // The backend's names for the same outputs ("" for the default), to open them by: SDL's
    // names, or the PulseAudio sinks' own.
    std::vector<std::string> sdl_names_;
    std::string walk_driver_;
    bool walk_capture_ = false;          // which backend the last walk listed
    bool walk_pulse_ = false;            // the last walk was a PulseAudio server's
    PulseDirectory pulse_directory_;

    std::mutex events_mutex_;            // guards the four fields below; decoder threads post
    std::condition_variable events_cv_;
    std::vector<Event> events_;
    bool notifier_kicked_ = false;       // something may now need watching
    bool notifier_stop_ = false;
    std::thread notifier_;               // started by the first init, stopped with the last device
};

} // namespace ondelys::audio
