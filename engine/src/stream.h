// A playing source: its decoder thread fills a ring ahead of the output
// thread, which pulls frames, runs the DSP chain and applies the volume.
#pragma once

#include "decoder.h"
#include "dsp_chain.h"
#include "frame_ring.h"
#include "spsc_queue.h"
#include "volume_ramp.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace ondelys::audio {

class Mixer;

enum class StreamEvent { Metadata, OggChange };

struct StreamOptions {
    bool block_mode = false; // no seeking
    bool auto_free = false;
    bool seekable = true;    // the source can move (files; not live radio)
};

class Stream {
public:
    // `notify` is called on the decoder thread for ICY titles and chained Ogg
    // streams; it must not block.
    // `first` holds the frames the creator decoded to prove the source plays.
    Stream(uint32_t handle, std::unique_ptr<Decoder> decoder, std::vector<float> first, StreamOptions options,
           std::function<void(uint32_t, StreamEvent)> notify);
    ~Stream(); // stops and joins the decoder thread; detach from the mixer first

    uint32_t handle() const { return handle_; }
    const StreamOptions &options() const { return options_; }

    // Control side (the engine, under its lock). Decoding starts at creation.
    void play() { state_.store(State::Playing, std::memory_order_release); }
    void stop() { state_.store(State::Stopped, std::memory_order_release); }
    bool playing() const { return state_.load(std::memory_order_acquire) == State::Playing; }
    // True once the end was reached and everything decoded was played.
    bool ended() const { return ended_.load(std::memory_order_acquire); }
    // Cleared by the notification thread when it acts on an end.
    bool take_end_notice() { return end_notice_.exchange(false, std::memory_order_acq_rel); }
    bool stalled() const { return stalled_.load(std::memory_order_relaxed); }

    uint64_t position_frames() const { return position_.load(std::memory_order_acquire); }
    // 0 while unknown; exact once the decoder reached the end.
    uint64_t length_frames() const { return length_.load(std::memory_order_acquire); }
    bool length_known() const { return length_.load(std::memory_order_acquire) > 0; }

    // Control side, for rendering without a device: returns once `frames`
    // frames are buffered (at most the ring's size) or the source has ended.
    bool wait_buffered(std::size_t frames, std::chrono::milliseconds timeout) const;

    // Synchronous seek: detaches from `mixer` while the decoder thread moves.
    bool seek(uint64_t frame, Mixer &mixer);

    bool set_volume(float value) { return commands_.push({false, value, 0}); }
    bool slide_volume(float value, uint64_t frames) { return commands_.push({true, value, frames}); }

    // The DSP list currently published; writers replace it via `publish_dsp`
    // and delete the returned old list after the mixer is quiescent.
    const DspList *dsp() const { return dsp_.load(); }
    const DspList *publish_dsp(const DspList *list) { return dsp_.exchange(list); }

    std::string tag(int type) const; // any non-output thread

    // Output thread only: adds up to `frames` frames of this stream into `mix`.
    // `scratch` holds at least `frames` stereo frames.
    void render_into(float *mix, float *scratch, std::size_t frames);

private:
    enum class State { Stopped, Playing };
    struct VolumeCommand {
        bool slide;
        float value;
        uint64_t frames;
    };

    void decode_loop();

    const uint32_t handle_;
    const StreamOptions options_;
    std::function<void(uint32_t, StreamEvent)> notify_;

    FrameRing ring_;                                // decoder thread -> output thread
    SpscQueue<VolumeCommand, 64> commands_;         // control side -> output thread
    VolumeRamp volume_;                             // output thread only
    std::atomic<const DspList *> dsp_;              // written by the control side, read by the output thread

    std::atomic<State> state_{State::Stopped};      // control side and output thread (end of stream)
    std::atomic<bool> detached_{false};             // control side: the output thread skips the stream
    std::atomic<bool> ended_{false};                // output thread sets, seek clears
    std::atomic<bool> end_notice_{false};           // output thread sets, notification thread clears
    std::atomic<bool> stalled_{false};              // output thread
    std::atomic<bool> eof_{false};                  // decoder thread sets: nothing more will come
    std::atomic<uint64_t> position_{0};             // output thread advances; seek sets while detached
    std::atomic<uint64_t> length_{0};               // decoder thread (end of stream), creation

    // The decoder thread's own: the decoder, and the requests it waits for.
    std::unique_ptr<Decoder> decoder_;
    mutable std::mutex mutex_;                      // guards the fields below; never taken by the output thread
    std::condition_variable wake_;
    bool stop_ = false;
    bool seek_requested_ = false;
    bool seek_ok_ = false;
    uint64_t seek_target_ = 0;
    std::string icy_headers_, icy_metadata_;        // copies for readers on other threads

    std::thread thread_;
};

} // namespace ondelys::audio
