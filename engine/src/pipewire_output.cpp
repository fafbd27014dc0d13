#include "pipewire_output.h"

#include "decoder.h"
#include "mixer.h"
#include "queue_lane.h"

#include <pipewire/extensions/metadata.h>
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace ondelys::audio {

namespace {

using Clock = std::chrono::steady_clock;

// Queued in the process ahead of what PipeWire has taken: a machine that stops the output
// thread for 0.3 s still finds sound there. Topped up every kMinReq; a start or a stop
// rewrites what is not taken yet at once, so the depth costs no key any time.
constexpr uint64_t kDepth = kRate * 2 / 5;   // 400 ms
constexpr uint64_t kMinReq = kRate / 25;     // 40 ms
constexpr std::size_t kChunk = 4096;         // frames rendered per block
// PipeWire's cycle: what it takes from us each time, and so the most a key waits for the
// graph. Small, because the copy in its real-time thread is all it costs there.
constexpr const char *kLatency = "128/48000";
// A rewrite that might still be running when PipeWire's next cycle comes leaves that
// cycle's frames alone.
constexpr auto kRewriteTime = std::chrono::microseconds(2000);
constexpr std::size_t kRingFrames = 32768; // more than the mixer's queue: a power of two
static_assert(kRingFrames > kQueueFrames && (kRingFrames & (kRingFrames - 1)) == 0);
constexpr auto kConnectBound = std::chrono::milliseconds(3000);
// A server that went away is looked for every kRetryEvery for as long as it takes. Once it
// answers, our sink may take this long to appear (the session manager lists the cards after
// the socket is up) before the device counts as lost, as a card unplugged.
constexpr auto kServerBack = std::chrono::milliseconds(3000);
constexpr auto kRetryEvery = std::chrono::milliseconds(200);

void init_pipewire()
{
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

int64_t steady_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Whether a PipeWire server's socket is where libpipewire would look, so that a machine
// without one pays nothing for asking.
bool server_socket_there()
{
    const char *remote = std::getenv("PIPEWIRE_REMOTE");
    if (remote && *remote == '/') return access(remote, F_OK) == 0;
    const char *dir = std::getenv("PIPEWIRE_RUNTIME_DIR");
    if (!dir || !*dir) dir = std::getenv("XDG_RUNTIME_DIR");
    if (!dir || !*dir) return false;
    const std::string path = std::string(dir) + "/" + (remote && *remote ? remote : "pipewire-0");
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// The default sink's name out of the metadata's {"name":"..."}.
std::string name_in(const char *json)
{
    if (!json) return {};
    const char *key = std::strstr(json, "\"name\"");
    if (!key) return {};
    const char *open = std::strchr(key + 6, '"');
    const char *close = open ? std::strchr(open + 1, '"') : nullptr;
    return close ? std::string(open + 1, close) : std::string();
}

// A connection to the server on a loop of our own, with the audio sinks its registry
// names and its default sink. One thread at a time drives it.
struct Graph {
    struct Sink {
        std::string name, description;
        uint64_t serial; // ids are reused; serials grow, so they tell the order sinks came in
    };
    pw_loop *loop = nullptr;
    pw_context *context = nullptr;
    pw_core *core = nullptr;
    pw_registry *registry = nullptr;
    pw_metadata *metadata = nullptr;
    spa_hook core_listener{}, registry_listener{}, metadata_listener{};
    bool broken = false;  // the server went away
    int sync_seq = -1;
    bool synced = false;
    std::map<uint32_t, Sink> sinks; // by global id
    std::string default_sink;

    explicit Graph(const char *config)
    {
        init_pipewire();
        loop = pw_loop_new(nullptr);
        if (loop)
            context = pw_context_new(loop, pw_properties_new(PW_KEY_CONFIG_NAME, config, nullptr), 0);
    }
    ~Graph()
    {
        disconnect();
        if (context) pw_context_destroy(context);
        if (loop) pw_loop_destroy(loop);
    }

    bool connect(std::chrono::milliseconds bound)
    {
        disconnect();
        if (!context) return false;
        core = pw_context_connect(context, pw_properties_new(PW_KEY_APP_NAME, "Ondelys", nullptr), 0);
        if (!core) return false;
        static const pw_core_events core_events = [] {
            pw_core_events e{};
            e.version = PW_VERSION_CORE_EVENTS;
            e.done = [](void *self, uint32_t id, int seq) {
                auto *g = static_cast<Graph *>(self);
                if (id == PW_ID_CORE && seq == g->sync_seq) g->synced = true;
            };
            e.error = [](void *self, uint32_t id, int, int res, const char *) {
                if (id == PW_ID_CORE && res == -EPIPE) static_cast<Graph *>(self)->broken = true;
            };
            return e;
        }();
        pw_core_add_listener(core, &core_listener, &core_events, this);
        registry = pw_core_get_registry(core, PW_VERSION_REGISTRY, 0);
        static const pw_registry_events registry_events = [] {
            pw_registry_events e{};
            e.version = PW_VERSION_REGISTRY_EVENTS;
            e.global = [](void *self, uint32_t id, uint32_t, const char *type, uint32_t, const spa_dict *props) {
                static_cast<Graph *>(self)->global(id, type, props);
            };
            e.global_remove = [](void *self, uint32_t id) { static_cast<Graph *>(self)->sinks.erase(id); };
            return e;
        }();
        pw_registry_add_listener(registry, &registry_listener, &registry_events, this);
        // Twice: the first answer brings the globals, the second the default metadata's values.
        return roundtrip(bound) && roundtrip(bound);
    }

    void global(uint32_t id, const char *type, const spa_dict *props)
    {
        if (!props) return;
        if (std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0) {
            const char *media = spa_dict_lookup(props, PW_KEY_MEDIA_CLASS);
            const char *name = spa_dict_lookup(props, PW_KEY_NODE_NAME);
            if (!media || !name || std::strcmp(media, "Audio/Sink") != 0) return;
            const char *description = spa_dict_lookup(props, PW_KEY_NODE_DESCRIPTION);
            if (!description || !*description) description = spa_dict_lookup(props, PW_KEY_NODE_NICK);
            const char *serial = spa_dict_lookup(props, PW_KEY_OBJECT_SERIAL);
            sinks[id] = {name, description && *description ? description : name,
                         serial ? std::strtoull(serial, nullptr, 10) : id};
        } else if (std::strcmp(type, PW_TYPE_INTERFACE_Metadata) == 0 && !metadata) {
            const char *name = spa_dict_lookup(props, PW_KEY_METADATA_NAME);
            if (!name || std::strcmp(name, "default") != 0) return;
            metadata = static_cast<pw_metadata *>(pw_registry_bind(registry, id, type, PW_VERSION_METADATA, 0));
            if (!metadata) return;
            static const pw_metadata_events metadata_events = [] {
                pw_metadata_events e{};
                e.version = PW_VERSION_METADATA_EVENTS;
                e.property = [](void *self, uint32_t subject, const char *key, const char *, const char *value) {
                    auto *g = static_cast<Graph *>(self);
                    if (subject == PW_ID_CORE && (!key || std::strcmp(key, "default.audio.sink") == 0))
                        g->default_sink = key ? name_in(value) : std::string();
                    return 0;
                };
                return e;
            }();
            pw_metadata_add_listener(metadata, &metadata_listener, &metadata_events, this);
        }
    }

    // Serves the loop until the server has answered everything asked so far.
    bool roundtrip(std::chrono::milliseconds bound)
    {
        synced = false;
        sync_seq = pw_core_sync(core, PW_ID_CORE, 0);
        const auto until = Clock::now() + bound;
        while (!synced && !broken) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0) return false;
            if (pw_loop_iterate(loop, int(std::min<int64_t>(left, 50))) < 0 && errno != EINTR) return false;
        }
        return synced;
    }

    // What came from the server since the last look, without waiting.
    void take_news()
    {
        while (core && !broken && pw_loop_iterate(loop, 0) > 0) {
        }
    }

    void disconnect()
    {
        if (metadata) {
            spa_hook_remove(&metadata_listener);
            pw_proxy_destroy(reinterpret_cast<pw_proxy *>(metadata));
            metadata = nullptr;
        }
        if (registry) {
            spa_hook_remove(&registry_listener);
            pw_proxy_destroy(reinterpret_cast<pw_proxy *>(registry));
            registry = nullptr;
        }
        if (core) {
            spa_hook_remove(&core_listener);
            pw_core_disconnect(core);
            core = nullptr;
        }
        sinks.clear();
        default_sink.clear();
        broken = false;
    }

    std::optional<uint32_t> sink_id(const std::string &name) const
    {
        for (const auto &[id, sink] : sinks)
            if (sink.name == name) return id;
        return std::nullopt;
    }
};

class PipewireOutput final : public Output {
public:
    PipewireOutput(Mixer &mixer, std::function<void()> each_pass)
        : mixer_(mixer), each_pass_(std::move(each_pass)), graph_("client-rt.conf"), block_(kChunk * 2, 0.0f),
          ring_(kRingFrames)
    {
    }

    ~PipewireOutput() override
    {
        stop_.store(true);
        if (thread_.joinable()) {
            pw_loop_signal_event(graph_.loop, wake_source_);
            thread_.join();
        } else {
            pw_loop_enter(graph_.loop);
            drop_stream();
            graph_.disconnect();
            pw_loop_leave(graph_.loop);
        }
        if (wake_source_) pw_loop_destroy_source(graph_.loop, wake_source_);
    }

    bool lost() const override { return lost_.load(); }
    bool can_be_lost() const override { return true; }
    void wake() override { revise(); }
    // Signalling the loop's event only writes to its eventfd: any thread may.
    void revise() override
    {
        mixer_.ask_revision();
        pw_loop_signal_event(graph_.loop, wake_source_);
    }

    bool open(const std::string &sink)
    {
        sink_ = sink;
        if (!graph_.loop || !graph_.context) return false;
        wake_source_ = pw_loop_add_event(graph_.loop, [](void *, uint64_t) {}, this);
        if (!wake_source_) return false;
        pw_loop_enter(graph_.loop);
        const bool ok = graph_.connect(kConnectBound) && connect_stream(kConnectBound);
        pw_loop_leave(graph_.loop);
        if (!ok) return false;
        mixer_.queue_ahead(0);
        thread_ = std::thread([this] { run(); });
        return true;
    }

private:
    // A stream to our sink on the connection made last, inactive until there is sound.
    bool connect_stream(std::chrono::milliseconds bound)
    {
        drop_stream();
        if (!sink_.empty()) {
            const auto id = graph_.sink_id(sink_);
            if (!id) return false;
            sink_id_ = *id;
        }
        pw_properties *props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                                                 PW_KEY_MEDIA_ROLE, "Music", PW_KEY_NODE_NAME, "Ondelys",
                                                 PW_KEY_APP_NAME, "Ondelys", PW_KEY_NODE_LATENCY, kLatency, nullptr);
        // A named sink that goes takes the stream with it, as a card unplugged: the engine then
        // stops its streams rather than letting them sound elsewhere.
        if (!sink_.empty()) {
            pw_properties_set(props, PW_KEY_TARGET_OBJECT, sink_.c_str());
            pw_properties_set(props, PW_KEY_NODE_DONT_RECONNECT, "true");
        }
        stream_ = pw_stream_new(graph_.core, "Ondelys", props);
        if (!stream_) return false;
        rt_stream_.store(stream_);
        static const pw_stream_events stream_events = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.state_changed = [](void *self, pw_stream_state, pw_stream_state state, const char *) {
                auto *out = static_cast<PipewireOutput *>(self);
                out->state_ = state;
                if (state == PW_STREAM_STATE_ERROR) out->failed_ = true;
            };
            e.process = [](void *self) { static_cast<PipewireOutput *>(self)->process(); };
            return e;
        }();
        failed_ = false;
        state_ = PW_STREAM_STATE_CONNECTING;
        pw_stream_add_listener(stream_, &stream_listener_, &stream_events, this);
        uint8_t buffer[1024];
        spa_pod_builder builder{};
        spa_pod_builder_init(&builder, buffer, sizeof buffer);
        spa_audio_info_raw info{};
        info.format = SPA_AUDIO_FORMAT_F32_LE;
        info.rate = kRate;
        info.channels = 2;
        info.position[0] = SPA_AUDIO_CHANNEL_FL;
        info.position[1] = SPA_AUDIO_CHANNEL_FR;
        const spa_pod *params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
        // The process callback runs on PipeWire's real-time thread and only copies.
        const auto flags = pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS
                                           | PW_STREAM_FLAG_RT_PROCESS | PW_STREAM_FLAG_INACTIVE);
        if (pw_stream_connect(stream_, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) < 0) return false;
        const auto until = Clock::now() + bound;
        while (state_ == PW_STREAM_STATE_CONNECTING && !failed_ && !graph_.broken && !stop_.load()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0) break;
            pw_loop_iterate(graph_.loop, int(std::min<int64_t>(left, 50)));
        }
        active_ = false;
        return state_ == PW_STREAM_STATE_PAUSED || state_ == PW_STREAM_STATE_STREAMING;
    }

    void drop_stream()
    {
        if (!stream_) return;
        spa_hook_remove(&stream_listener_);
        pw_stream_destroy(stream_); // returns once no process callback runs
        stream_ = nullptr;
        rt_stream_.store(nullptr);
    }

    // PipeWire's real-time thread, once a cycle: copies what is queued, silence where
    // nothing is. Never allocates, locks or waits.
    void process()
    {
        pw_stream *stream = rt_stream_.load(std::memory_order_acquire);
        pw_buffer *b = stream ? pw_stream_dequeue_buffer(stream) : nullptr;
        if (!b) return;
        spa_data &d = b->buffer->datas[0];
        auto *out = static_cast<float *>(d.data);
        if (!out) {
            pw_stream_queue_buffer(stream, b);
            return;
        }
        uint64_t frames = d.maxsize / 8;
        if (b->requested) frames = std::min<uint64_t>(frames, b->requested);
        // The graph drops the first cycle a stream gives once it runs again: silence there.
        const bool starting = starting_.exchange(false, std::memory_order_relaxed);
        const uint64_t from = taken_.load(std::memory_order_relaxed);
        const uint64_t ready = written_.load(std::memory_order_acquire);
        const uint64_t n = starting ? 0 : std::min(frames, ready > from ? ready - from : 0);
        for (uint64_t i = 0; i < n; ++i) {
            const uint64_t both = ring_[(from + i) & (kRingFrames - 1)].load(std::memory_order_relaxed);
            std::memcpy(out + 2 * i, &both, 8);
        }
        std::memset(out + 2 * n, 0, (frames - n) * 8);
        cycle_frames_.store(frames, std::memory_order_relaxed);
        cycle_at_ns_.store(steady_ns(), std::memory_order_relaxed);
        taken_.store(from + n, std::memory_order_release);
        d.chunk->offset = 0;
        d.chunk->stride = 8;
        d.chunk->size = uint32_t(frames * 8);
        pw_stream_queue_buffer(stream, b);
    }

    // Output thread: the server went away (restarted, crashed, its user's session moved).
    // The streams stand where they were heard, commands given meanwhile still answered,
    // and the server is looked for every kRetryEvery however long it takes; a wake-up
    // between two looks only revises. Returns 0 once the stream is back, else how long
    // to sleep (ms).
    int find_server_again()
    {
        const auto now = Clock::now();
        if (!link_.away()) {
            link_.went_away();
            // What the server took with it unheard is played again from the queue.
            gone_heard_ = std::min(heard_, mixer_.end());
            next_look_ = now;
            sink_missing_since_ = {};
            drop_stream();
            graph_.disconnect();
            active_ = false;
            ran_out_ = false;
            // No stream, so PipeWire's thread reads none of these now.
            taken_.store(gone_heard_, std::memory_order_relaxed);
            written_.store(gone_heard_, std::memory_order_release);
            cycle_frames_.store(0, std::memory_order_relaxed);
        }
        heard_ = gone_heard_;
        mixer_.set_lead(0);
        mixer_.revise(gone_heard_, false);
        if (now < next_look_)
            return int(std::chrono::duration_cast<std::chrono::milliseconds>(next_look_ - now).count()) + 1;
        next_look_ = now + kRetryEvery;
        const bool server = (graph_.core && !graph_.broken) || (server_socket_there() && graph_.connect(kRetryEvery));
        if (server && connect_stream(kRetryEvery)) {
            resume_queue();
            link_.came_back();
            return 0;
        }
        drop_stream();
        if (server && !graph_.broken) {
            // The server answers without our sink: a card that does not come back with it.
            if (sink_missing_since_ == Clock::time_point{}) sink_missing_since_ = now;
            if (now - sink_missing_since_ >= kServerBack) {
                lost_.store(true);
                link_.came_back();
                return -1;
            }
        } else {
            graph_.disconnect();
        }
        return int(kRetryEvery.count());
    }

    // Output thread, on a new stream after an outage: it starts with the queue's frames
    // from what was heard when the server went, so nothing is skipped.
    void resume_queue()
    {
        heard_ = gone_heard_;
        const uint64_t end = mixer_.end();
        if (gone_heard_ < end) copy_queued(gone_heard_, end);
        written_.store(std::max(gone_heard_, end), std::memory_order_release);
    }

    // Output thread: whether the server still answers, for a stream that failed: a server
    // gone takes its streams with it before its socket is seen closed.
    bool server_answers()
    {
        return graph_.core && !graph_.broken && graph_.roundtrip(kRetryEvery) && !graph_.broken;
    }

    void run()
    {
        pthread_setname_np(pthread_self(), "ondelys-pw");
        pw_loop_enter(graph_.loop);
        while (!stop_.load()) {
            const int wait_ms = lost_.load() ? -1 : pass();
            if (stop_.load()) break;
            pw_loop_iterate(graph_.loop, wait_ms);
        }
        drop_stream();
        graph_.disconnect();
        pw_loop_leave(graph_.loop);
    }

    // Frames between what we handed over and what the sink plays.
    uint64_t delay_frames()
    {
        pw_time t{};
        if (pw_stream_get_time_n(stream_, &t, sizeof t) < 0 || t.rate.denom == 0) return 0;
        const int64_t device = t.delay > 0 ? t.delay * int64_t(t.rate.num) * kRate / int64_t(t.rate.denom) : 0;
        return std::min<uint64_t>(uint64_t(device) + t.buffered + t.queued / 8, kRate / 10);
    }

    // Returns how long the loop may sleep at most (ms; -1: until woken).
    int pass()
    {
        if (each_pass_) each_pass_();
        if (link_.away() || !stream_ || graph_.broken || (failed_ && !server_answers())) {
            const int wait_ms = find_server_again();
            if (wait_ms != 0) return wait_ms;
        }
        if (failed_ || (!sink_.empty() && !graph_.sinks.count(sink_id_))) {
            lost_.store(true);
            return -1;
        }
        const bool wanted = mixer_.wanted();
        if (wanted && !active_) {
            starting_.store(true, std::memory_order_relaxed);
            pw_stream_set_active(stream_, true);
            active_ = true;
        }
        const uint64_t taken = taken_.load(std::memory_order_acquire);
        const uint64_t delay = delay_frames();
        heard_ = std::max(heard_, taken > delay ? taken - delay : 0);
        // Rewrites start past what PipeWire may take before they are done.
        const auto next_cycle = std::chrono::nanoseconds(cycle_at_ns_.load(std::memory_order_relaxed)
                                                         + int64_t(cycle_frames_.load(std::memory_order_relaxed))
                                                               * 1000000000 / kRate);
        const bool cycle_near = Clock::now().time_since_epoch() + kRewriteTime >= next_cycle;
        const uint64_t guard = cycle_near ? cycle_frames_.load(std::memory_order_relaxed) : 0;
        mixer_.set_lead(taken - std::min(heard_, taken) + guard);
        const uint64_t heard = std::min(heard_, mixer_.end());
        const uint64_t changed = mixer_.revise(heard, active_);
        if (changed < mixer_.end()) copy_queued(std::max(changed, taken + guard), mixer_.end());
        if (wanted) {
            const uint64_t goal = taken + depth_;
            while (mixer_.end() + kMinReq <= goal) {
                const std::size_t n = std::size_t(std::min<uint64_t>(kChunk, goal - mixer_.end()));
                const uint64_t at = mixer_.end();
                mixer_.render(block_.data(), n);
                copy_queued(at, at + n);
            }
            written_.store(mixer_.end(), std::memory_order_release);
            const uint64_t ahead = mixer_.end() - taken;
            const uint64_t spare = ahead > depth_ - kMinReq ? ahead - (depth_ - kMinReq) : 0;
            return int(spare * 1000 / kRate) + 1;
        }
        written_.store(mixer_.end(), std::memory_order_release);
        if (!active_) return -1;
        if (taken < mixer_.end()) {
            // Playing out: look again once all is handed over.
            ran_out_ = false;
            return int((mixer_.end() - taken) * 1000 / kRate) + 2;
        }
        // All handed over: once the sink has played it, PipeWire stops calling until a start.
        const auto now = Clock::now();
        if (!ran_out_) {
            ran_out_ = true;
            played_out_at_ = now + std::chrono::microseconds(delay * 1000000 / kRate) + std::chrono::milliseconds(5);
        }
        if (now < played_out_at_)
            return int(std::chrono::duration_cast<std::chrono::milliseconds>(played_out_at_ - now).count()) + 1;
        heard_ = mixer_.end();
        mixer_.revise(heard_, false);
        pw_stream_set_active(stream_, false);
        active_ = false;
        ran_out_ = false;
        return -1;
    }

    // The mixer's queued frames [from, until) into the ring PipeWire's thread reads.
    void copy_queued(uint64_t from, uint64_t until)
    {
        while (from < until) {
            std::size_t n = 0;
            const float *frames = mixer_.queued(from, until, n);
            for (std::size_t i = 0; i < n; ++i) {
                uint64_t both;
                std::memcpy(&both, frames + 2 * i, 8);
                ring_[(from + i) & (kRingFrames - 1)].store(both, std::memory_order_relaxed);
            }
            from += n;
        }
    }

    Mixer &mixer_;
    const std::function<void()> each_pass_;       // a test's seam: runs on the output thread
    Graph graph_;                                 // the output thread's once it runs
    pw_stream *stream_ = nullptr;                 // the output thread's once it runs
    std::atomic<pw_stream *> rt_stream_{nullptr}; // the same, for PipeWire's thread
    spa_hook stream_listener_{};
    spa_source *wake_source_ = nullptr;           // signalled from any thread
    std::string sink_;                            // set before the thread starts
    uint32_t sink_id_ = SPA_ID_INVALID;           // the output thread's
    pw_stream_state state_ = PW_STREAM_STATE_UNCONNECTED; // the output thread's
    bool failed_ = false;                         // the output thread's
    bool active_ = false;                         // the output thread's
    ServerLink link_;                             // set by the output thread
    uint64_t gone_heard_ = 0;                     // output thread: heard as the server went
    Clock::time_point next_look_{};               // output thread: the next look for a server away
    Clock::time_point sink_missing_since_{};      // output thread: the server answers, our sink not
    uint64_t depth_ = kDepth;
    std::vector<float> block_;                    // output thread only
    uint64_t heard_ = 0;                          // output thread only
    bool ran_out_ = false;                        // output thread: all it rendered was handed over
    Clock::time_point played_out_at_{};           // output thread: and will have been heard then
    // The queue PipeWire's thread copies from: frame f at f % kRingFrames, both channels in
    // one word. Frames below `written_` are there; `taken_` is the next one it copies.
    std::vector<std::atomic<uint64_t>> ring_;
    std::atomic<uint64_t> written_{0};
    std::atomic<uint64_t> taken_{0};
    std::atomic<uint64_t> cycle_frames_{0};       // what the last cycle took
    std::atomic<int64_t> cycle_at_ns_{0};         // when it came (steady clock)
    std::atomic<bool> starting_{false};           // the next cycle is the first since a start
    std::atomic<bool> stop_{false};
    std::atomic<bool> lost_{false};
    std::thread thread_;
};

} // namespace

struct PipewireDirectory::State {
    Graph graph{"client.conf"};
};

PipewireDirectory::PipewireDirectory() = default;
PipewireDirectory::~PipewireDirectory() = default;

std::optional<std::vector<PulseSink>> PipewireDirectory::list()
{
    if (!state_ && !server_socket_there()) return std::nullopt;
    if (!state_) state_ = std::make_unique<State>();
    Graph &g = state_->graph;
    if (!g.loop || !g.context) return std::nullopt;
    pw_loop_enter(g.loop);
    g.take_news();
    if (!g.core || g.broken) {
        // Gone (or never there): one fresh try per walk.
        if (!server_socket_there() || !g.connect(kConnectBound)) {
            g.disconnect();
            pw_loop_leave(g.loop);
            return std::nullopt;
        }
    }
    std::vector<const Graph::Sink *> came;
    for (const auto &[id, sink] : g.sinks) came.push_back(&sink);
    std::sort(came.begin(), came.end(), [](const Graph::Sink *a, const Graph::Sink *b) { return a->serial < b->serial; });
    std::vector<PulseSink> out;
    for (const Graph::Sink *sink : came) out.push_back({sink->name, sink->description, sink->name == g.default_sink});
    pw_loop_leave(g.loop);
    return out;
}

std::unique_ptr<Output> open_pipewire_output(const std::string &sink, Mixer &mixer, std::function<void()> each_pass)
{
    if (!server_socket_there()) return nullptr;
    auto out = std::make_unique<PipewireOutput>(mixer, std::move(each_pass));
    if (!out->open(sink)) return nullptr;
    return out;
}

} // namespace ondelys::audio
