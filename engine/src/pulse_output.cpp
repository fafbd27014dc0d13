#include "output.h"

#include "decoder.h"
#include "mixer.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <pthread.h>
#include <thread>
#include <vector>

namespace ondelys::audio {

namespace {

using Clock = std::chrono::steady_clock;

// What the server holds for us: a machine that stops our thread for 0.3 s still finds
// sound queued. It asks for more every kMinReq, so the buffer stays near full; a start or
// a stop does not wait for that (it rewrites at once), so a longer one only saves wake-ups.
constexpr uint64_t kDepth = kRate * 2 / 5;    // 400 ms
constexpr uint64_t kMinReq = kRate / 25;      // 40 ms
// A rewrite starts this far after what the server can still change: the time for it to
// reach the server. PulseAudio rewinds its sink, so that is from what is heard; PipeWire's
// service has handed its graph all it read, so there it is from what it has not read yet.
constexpr uint64_t kLead = kRate / 500;       // 2 ms
// Where the sink plays out its end and the output looks when it is done.
constexpr uint64_t kPlayOutMargin = kRate / 100; // 10 ms
constexpr std::size_t kChunk = 4096;          // frames rendered per write
constexpr std::size_t kStartPad = kRate / 200; // 5 ms
constexpr auto kConnectBound = std::chrono::milliseconds(3000);
constexpr auto kTimingEvery = std::chrono::milliseconds(100);
// A server that went away is looked for every kRetryEvery for as long as it takes. Once it
// answers, our sink may take this long to appear (PipeWire lists its cards after its
// socket is up) before the device counts as lost, as a card unplugged.
constexpr auto kServerBack = std::chrono::milliseconds(3000);
constexpr auto kRetryEvery = std::chrono::milliseconds(200);
// What a sink may still hold once the server has run out of our sound.
constexpr auto kSinkPlaysOut = std::chrono::milliseconds(60);

// Runs `loop` on the calling thread until `done` or the bound passes.
template <typename Done>
bool run_until(pa_mainloop *loop, Done done, std::chrono::milliseconds bound)
{
    const auto until = Clock::now() + bound;
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - Clock::now()).count();
        if (left <= 0) return false;
        if (pa_mainloop_prepare(loop, int(std::min<int64_t>(left, 50000))) < 0 || pa_mainloop_poll(loop) < 0
            || pa_mainloop_dispatch(loop) < 0)
            return false;
    }
    return true;
}

bool context_settled(pa_context *c)
{
    const pa_context_state_t s = pa_context_get_state(c);
    return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
}

// A context on a loop of its own, owned by one thread at a time.
struct Connection {
    pa_mainloop *loop = nullptr;
    pa_context *context = nullptr;

    // A new context on the loop (made once), in place of any earlier one.
    bool connect(std::chrono::milliseconds bound = kConnectBound)
    {
        if (!loop) loop = pa_mainloop_new();
        if (!loop) return false;
        drop_context();
        context = pa_context_new(pa_mainloop_get_api(loop), "Ondelys");
        if (!context || pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
        return run_until(loop, [&] { return context_settled(context); }, bound)
               && pa_context_get_state(context) == PA_CONTEXT_READY;
    }

    void drop_context()
    {
        if (!context) return;
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }

    // Waits for an operation's answer.
    bool wait(pa_operation *op)
    {
        if (!op) return false;
        const bool ok = run_until(loop, [&] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; }, kConnectBound);
        pa_operation_unref(op);
        return ok;
    }

    ~Connection()
    {
        drop_context();
        if (loop) pa_mainloop_free(loop);
    }
};

class PulseOutput final : public Output {
public:
    PulseOutput(Mixer &mixer, std::function<void()> each_pass) : mixer_(mixer), each_pass_(std::move(each_pass)),
        block_(kChunk * 2, 0.0f) {}

    ~PulseOutput() override
    {
        stop_.store(true);
        if (thread_.joinable()) {
            pa_mainloop_wakeup(server_.loop);
            thread_.join();
        }
        drop_stream();
    }

    bool lost() const override { return lost_.load(); }
    bool can_be_lost() const override { return true; }
    // pa_mainloop_wakeup only writes to the loop's wake-up pipe: any thread may call it.
    void wake() override { revise(); }
    void revise() override
    {
        mixer_.ask_revision();
        pa_mainloop_wakeup(server_.loop);
    }

    bool open(const std::string &sink)
    {
        sink_ = sink;
        if (!server_.connect() || !connect_stream(kConnectBound)) return false;
        std::string name;
        server_.wait(pa_context_get_server_info(server_.context, [](pa_context *, const pa_server_info *info, void *user) {
            if (info && info->server_name) *static_cast<std::string *>(user) = info->server_name;
        }, &name));
        handed_to_graph_ = name.find("PipeWire") != std::string::npos;
        mixer_.queue_ahead(kLead);
        thread_ = std::thread([this] { run(); });
        return true;
    }

private:
    // The stream to our sink, corked, on the connection made last; its byte 0 is the mix's
    // frame at this moment.
    bool connect_stream(std::chrono::milliseconds bound)
    {
        drop_stream();
        const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, kRate, 2};
        stream_ = pa_stream_new(server_.context, "Ondelys", &format, nullptr);
        if (!stream_) return false;
        pa_buffer_attr attr{};
        attr.maxlength = uint32_t(-1);
        attr.tlength = uint32_t(kDepth * 8);
        // Plays as soon as a little is there: after running out (played out, or a stall
        // longer than the queue) the queue starts again where it stood.
        attr.prebuf = uint32_t(kMinReq * 8);
        attr.minreq = uint32_t(kMinReq * 8);
        attr.fragsize = uint32_t(-1);
        // A named sink that goes away takes the stream with it, as a card unplugged: the
        // engine then stops its streams rather than letting them sound elsewhere.
        const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED
                                             | (sink_.empty() ? 0 : PA_STREAM_DONT_MOVE));
        if (pa_stream_connect_playback(stream_, sink_.empty() ? nullptr : sink_.c_str(), &attr, flags, nullptr, nullptr) < 0)
            return false;
        const bool ready = run_until(server_.loop, [&] {
            const pa_stream_state_t s = pa_stream_get_state(stream_);
            return stop_.load() || s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s);
        }, bound);
        if (!ready || pa_stream_get_state(stream_) != PA_STREAM_READY) return false;
        pa_stream_set_underflow_callback(stream_, [](pa_stream *, void *self) {
            auto *out = static_cast<PulseOutput *>(self);
            out->ran_out_at_ = Clock::now();
            out->ran_out_ = true;
        }, this);
        if (const pa_buffer_attr *got = pa_stream_get_buffer_attr(stream_))
            depth_ = std::clamp<uint64_t>(got->tlength / 8, kMinReq, kQueueFrames - kLead - 2 * kMinReq);
        base_ = int64_t(mixer_.end());
        heard_ = mixer_.end();
        read_ = mixer_.end();
        corked_ = true;
        ran_out_ = false;
        return true;
    }

    void drop_stream()
    {
        if (!stream_) return;
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }

    // Output thread: the server went away (restarted, crashed, its user's session moved).
    // The streams stand where they were heard, commands given meanwhile still answered,
    // and the server is looked for every kRetryEvery however long it takes; a wake-up
    // between two looks only revises. Returns 0 once the stream is back, else how long
    // to sleep (µs).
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
        }
        mixer_.revise(gone_heard_, false);
        revised_ = true;
        if (now < next_look_)
            return int(std::chrono::duration_cast<std::chrono::microseconds>(next_look_ - now).count()) + 1;
        next_look_ = now + kRetryEvery;
        const bool server = (server_.context && pa_context_get_state(server_.context) == PA_CONTEXT_READY)
                            || server_.connect(kRetryEvery);
        if (server && connect_stream(kRetryEvery)) {
            resume_queue();
            link_.came_back();
            return 0;
        }
        drop_stream();
        if (server) {
            // The server answers without our sink: a card that does not come back with it.
            if (sink_missing_since_ == Clock::time_point{}) sink_missing_since_ = now;
            if (now - sink_missing_since_ >= kServerBack) {
                lost_.store(true);
                link_.came_back();
                return -1;
            }
        } else {
            server_.drop_context();
        }
        return int(std::chrono::duration_cast<std::chrono::microseconds>(kRetryEvery).count());
    }

    // Output thread, on a new stream after an outage: it starts with the queue's frames
    // from what was heard when the server went, so nothing is skipped.
    void resume_queue()
    {
        if (!mixer_.wanted() || gone_heard_ >= mixer_.end()) return;
        std::fill(block_.begin(), block_.begin() + kStartPad * 2, 0.0f);
        pa_stream_write(stream_, block_.data(), kStartPad * 8, nullptr, 0, PA_SEEK_RELATIVE);
        base_ = int64_t(gone_heard_) - int64_t(kStartPad);
        heard_ = gone_heard_;
        read_ = gone_heard_;
        write_queued(gone_heard_, mixer_.end());
        primed_ = true;
    }

    // The output thread: sleeps in the loop's poll until the server asks for sound, a
    // timing answer comes or the control side wakes it; renders and writes between.
    // Nothing else touches this connection once the thread runs, so libpulse's loop
    // needs no lock, and the thread never waits for one.
    void run()
    {
        pthread_setname_np(pthread_self(), "ondelys-pulse");
        while (!stop_.load()) {
            int wait_us = -1;
            revised_ = false;
            if (!lost_.load()) wait_us = pass();
            if (pa_mainloop_prepare(server_.loop, wait_us) < 0) break;
            // Preparing emptied the wake-up pipe: an ask that came since the pass began wakes
            // the poll again.
            if (revised_ && mixer_.revision_asked()) pa_mainloop_wakeup(server_.loop);
            if (pa_mainloop_poll(server_.loop) < 0 || pa_mainloop_dispatch(server_.loop) < 0) break;
        }
    }

    // Returns how long the loop may sleep at most (µs; -1: until woken).
    int pass()
    {
        if (each_pass_) each_pass_();
        if (link_.away() || !server_.context || pa_context_get_state(server_.context) != PA_CONTEXT_READY) {
            const int wait_us = find_server_again();
            if (wait_us != 0) return wait_us;
        }
        if (pa_stream_get_state(stream_) != PA_STREAM_READY) {
            lost_.store(true);
            return -1;
        }
        const bool wanted = mixer_.wanted();
        if (wanted && corked_ && !primed_) {
            // A sink that starts a stream may drop a millisecond or two of what it is given
            // first: that is silence ahead of the mix.
            std::fill(block_.begin(), block_.begin() + kStartPad * 2, 0.0f);
            pa_stream_write(stream_, block_.data(), kStartPad * 8, nullptr, 0, PA_SEEK_RELATIVE);
            base_ -= int64_t(kStartPad);
        }
        const uint64_t heard = heard_frame();
        const uint64_t rewritable = handed_to_graph_ ? std::max<uint64_t>(heard, std::min(read_, mixer_.end())) : heard;
        mixer_.set_lead(rewritable - heard + kLead);
        const uint64_t changed = mixer_.revise(heard, !corked_ || wanted);
        revised_ = true;
        if (changed < mixer_.end()) write_queued(changed, mixer_.end());
        if (corked_ && !wanted) return -1;
        int wait_us = -1;
        if (wanted) {
            // Topped up by whole requests: writing a few frames at a time would have the
            // server answer each, and the loop spin.
            const uint64_t goal = heard + depth_;
            while (mixer_.end() + kMinReq <= goal) {
                const std::size_t n = std::size_t(std::min<uint64_t>(kChunk, goal - mixer_.end()));
                mixer_.render(block_.data(), n);
                pa_stream_write(stream_, block_.data(), n * 8, nullptr, 0, PA_SEEK_RELATIVE);
                ran_out_ = false;
            }
            if (corked_) {
                // Uncorked with its sound already there: a stream that runs even a moment
                // empty has the first frames it is then given dropped by the sink.
                pa_operation_unref(pa_stream_cork(stream_, 0, nullptr, nullptr));
                corked_ = false;
                primed_ = false;
                pa_gettimeofday(&uncorked_at_);
                ask_timing();
            }
        } else if (heard_ >= mixer_.end() + kPlayOutMargin || (ran_out_ && Clock::now() >= ran_out_at_ + kSinkPlaysOut)) {
            // (What is heard is worked out from the server's clock: a margin lets its last
            // frames be heard whole.)
            // Played out and nothing to come: no wake-ups until a start.
            pa_operation_unref(pa_stream_cork(stream_, 1, nullptr, nullptr));
            corked_ = true;
            ran_out_ = false;
            return -1;
        } else {
            // Playing out: the server asks for nothing more, so look when it should be done.
            // What is heard stops short of the end by the sink's own latency: once the server
            // has run out, the sink is given time to play what it holds.
            const auto left = ran_out_ ? ran_out_at_ + kSinkPlaysOut - Clock::now()
                                       : std::chrono::microseconds((mixer_.end() + kPlayOutMargin - heard) * 1000000 / kRate);
            wait_us = int(std::chrono::duration_cast<std::chrono::microseconds>(left).count()) + 5000;
        }
        if (Clock::now() - timing_asked_ > kTimingEvery) ask_timing();
        return wait_us;
    }

    // What the sink plays now, in the mix's frames: the stream's bytes count from frame 0.
    // Worked out from the server's last report rather than libpulse's interpolated clock: on
    // PipeWire's PulseAudio service that clock runs from the stream's creation although it
    // starts corked, so the first start after start-up read as heard for as long as the player
    // had sat idle. The queue was then written that far ahead, a stop could not take it back,
    // and the track went silent once the real play caught up with the clock.
    uint64_t heard_frame()
    {
        if (const pa_timing_info *t = pa_stream_get_timing_info(stream_)) {
            int64_t usec = t->read_index > 0 ? int64_t(uint64_t(t->read_index) * 1000000 / (kRate * 8)) : 0;
            // A report from before the last uncork says nothing of the time since.
            if (t->playing && !corked_ && pa_timeval_cmp(&t->timestamp, &uncorked_at_) >= 0)
                usec += int64_t(pa_timeval_age(&t->timestamp)) + int64_t(t->transport_usec);
            read_ = std::max<int64_t>(read_, base_ + usec * kRate / 1000000);
            usec -= int64_t(t->sink_usec);
            if (usec > 0) heard_ = std::max<int64_t>(heard_, base_ + usec * kRate / 1000000);
        }
        return std::min(heard_, mixer_.end());
    }

    void ask_timing()
    {
        timing_asked_ = Clock::now();
        if (pa_operation *op = pa_stream_update_timing_info(stream_, nullptr, nullptr)) pa_operation_unref(op);
    }

    // Writes the queue's frames [from, until) over what the server holds there.
    void write_queued(uint64_t from, uint64_t until)
    {
        bool first = true;
        while (from < until) {
            std::size_t n = 0;
            const float *frames = mixer_.queued(from, until, n);
            pa_stream_write(stream_, frames, n * 8, nullptr, first ? (int64_t(from) - base_) * 8 : 0,
                            first ? PA_SEEK_ABSOLUTE : PA_SEEK_RELATIVE);
            first = false;
            from += n;
        }
    }

    Mixer &mixer_;
    const std::function<void()> each_pass_;      // a test's seam: runs on the output thread
    Connection server_;                          // the output thread's once it runs
    pa_stream *stream_ = nullptr;                // the output thread's once it runs
    std::string sink_;                           // set before the thread starts
    int64_t base_ = 0;                           // output thread: the mix's frame at the stream's byte 0
    ServerLink link_;                            // set by the output thread
    uint64_t gone_heard_ = 0;                    // output thread: the frame heard as the server went
    Clock::time_point next_look_{};              // output thread: the next look for a server away
    Clock::time_point sink_missing_since_{};     // output thread: the server back without our sink
    bool primed_ = false;                        // output thread: the corked stream holds the mix already
    uint64_t depth_ = kDepth;                    // set before the thread starts
    std::vector<float> block_;                   // output thread only
    uint64_t heard_ = 0;                         // output thread only
    uint64_t read_ = 0;                          // output thread: what the server has read
    bool handed_to_graph_ = false;               // set before the thread starts: PipeWire's service
    bool corked_ = true;                         // output thread only
    bool revised_ = false;                       // output thread: this turn's pass revised the queue
    bool ran_out_ = false;                       // output thread only: the server ran out
    Clock::time_point ran_out_at_{};             // output thread only
    Clock::time_point timing_asked_{};           // output thread only
    timeval uncorked_at_{};                      // output thread: the wall clock at the last uncork
    std::atomic<bool> stop_{false};
    std::atomic<bool> lost_{false};
    std::thread thread_;
};

} // namespace

struct PulseDirectory::State {
    Connection server;
    bool changed = true; // a sink or the server's default changed since the last list
    std::vector<PulseSink> sinks;

    bool connect()
    {
        if (!server.connect()) return false;
        pa_context_set_subscribe_callback(server.context, [](pa_context *, pa_subscription_event_type_t, uint32_t, void *self) {
            static_cast<State *>(self)->changed = true;
        }, this);
        changed = true;
        return server.wait(pa_context_subscribe(server.context,
                                                pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER),
                                                nullptr, nullptr));
    }

    bool fetch()
    {
        struct Found {
            std::string default_name;
            std::vector<PulseSink> sinks;
        } found;
        const bool ok =
            server.wait(pa_context_get_server_info(server.context, [](pa_context *, const pa_server_info *info, void *user) {
                if (info && info->default_sink_name) static_cast<Found *>(user)->default_name = info->default_sink_name;
            }, &found))
            && server.wait(pa_context_get_sink_info_list(server.context, [](pa_context *, const pa_sink_info *info, int eol, void *user) {
                   if (eol || !info) return;
                   const char *description = info->description && *info->description ? info->description : info->name;
                   static_cast<Found *>(user)->sinks.push_back({info->name, description, false});
               }, &found));
        if (!ok) return false;
        for (PulseSink &sink : found.sinks) sink.is_default = sink.name == found.default_name;
        sinks = std::move(found.sinks);
        return true;
    }
};

PulseDirectory::PulseDirectory() = default;
PulseDirectory::~PulseDirectory() = default;

std::optional<std::vector<PulseSink>> PulseDirectory::list()
{
    if (!state_) state_ = std::make_unique<State>();
    Connection &server = state_->server;
    // What the server said since the last walk waits in the socket: read without waiting.
    if (server.context)
        while (pa_mainloop_iterate(server.loop, 0, nullptr) > 0) {
        }
    if (!server.context || pa_context_get_state(server.context) != PA_CONTEXT_READY) {
        // Gone (or never there): one fresh try per walk.
        if (!state_->connect()) {
            server.drop_context();
            return std::nullopt;
        }
    }
    if (state_->changed) {
        state_->changed = false;
        if (!state_->fetch()) {
            server.drop_context();
            return std::nullopt;
        }
    }
    return state_->sinks;
}

std::unique_ptr<Output> open_pulse_output(const std::string &sink, Mixer &mixer, std::function<void()> each_pass)
{
    auto out = std::make_unique<PulseOutput>(mixer, std::move(each_pass));
    if (!out->open(sink)) return nullptr;
    return out;
}

} // namespace ondelys::audio
