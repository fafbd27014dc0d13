// One FFmpeg source (file or URL) decoded to 44.1 kHz stereo float frames.
// Owned by one thread at a time: the creating thread until the stream starts,
// then the stream's decoder thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVIOContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;
extern "C" {
#include <libavutil/channel_layout.h>
}

namespace ondelys::audio {

class FormatRegistry;

inline constexpr int kRate = 44100;
// What URL streams and station playlists may be fetched with.
extern const char *const kNetworkProtocols;

struct DecoderEvents {
    bool new_metadata = false;    // an ICY metadata block with a new title arrived
    bool new_logical_ogg = false; // a chained Ogg stream began
};

class Decoder {
public:
    ~Decoder();

    // Opens a local file (UTF-8 path). On failure returns null and sets `error`
    // to an AUDIO_ERROR_* code.
    static std::unique_ptr<Decoder> open_file(const std::string &path, const FormatRegistry &formats, int &error);
    // Opens an HTTP(S) stream with ICY metadata; `connect_timeout` bounds the
    // opening and each later read. The demuxer the server's Content-Type names is
    // used when the first bytes bear it out; otherwise the format is probed. While
    // the opening lasts (until end_opening), `cancel` turning true makes it give up
    // with AUDIO_ERROR_CANCELLED; the flag must outlive the opening.
    static std::unique_ptr<Decoder> open_url(const std::string &url, const FormatRegistry &formats,
                                             std::chrono::milliseconds connect_timeout,
                                             const std::atomic<bool> *cancel, int &error);

    // Any thread: makes a blocking network read give up, so freeing never waits.
    void abort_io() { abort_.store(true, std::memory_order_relaxed); }
    // The opening bound also covers the first frames; after them reads are
    // bounded by the read timeout alone.
    void end_opening()
    {
        deadline_ = {};
        cancel_ = nullptr;
    }
    bool opening_cancelled() const { return cancel_ && cancel_->load(std::memory_order_relaxed); }
    bool opening_timed_out() const
    {
        return deadline_ != std::chrono::steady_clock::time_point{} && std::chrono::steady_clock::now() > deadline_;
    }
    // What an opening that ran out of time met: a server that sent a whole head of bytes
    // answered, and what it sends cannot be read (endless garbage is probed until the bound);
    // any other did not answer in time.
    int timed_out_code() const;
    // The error an opening that failed with `averror` reports: cancelled, timed out or its own.
    int opening_error(int averror) const;

    // Appends at least one decoded frame to `out` unless the source ended
    // (returns false). Bad packets are skipped, so a damaged file plays what
    // it holds.
    bool decode_more(std::vector<float> &out, DecoderEvents &events);

    // Sample-accurate: decodes from a little before `frame` and drops up to it.
    bool seek(uint64_t frame);

    // Frames known from the container (0 when unknown) and whether that is exact.
    uint64_t length_frames() const { return length_frames_; }
    bool length_exact() const { return length_exact_; }
    // Frames handed out so far, counted from the start of the source.
    uint64_t position_frames() const { return out_pos_; }

    const std::string &icy_headers() const { return icy_headers_; } // NUL-separated, double NUL
    const std::string &icy_metadata() const { return icy_metadata_; }
    bool seekable() const { return seekable_; }

private:
    Decoder() = default;
    static int finish_open(Decoder &d, const FormatRegistry &formats);
    // An HLS station, once open_url found its address names a playlist: FFmpeg's HLS
    // demuxer fetches the segments itself, within the same bounds.
    static std::unique_ptr<Decoder> open_hls(const std::string &url, const FormatRegistry &formats,
                                             std::chrono::milliseconds connect_timeout,
                                             const std::atomic<bool> *cancel, int &error);
    void deliver(AVFrame *frame, std::vector<float> &out);
    void poll_icy(DecoderEvents &events);
    void take_ogg_title(DecoderEvents &events);
    static int interrupt_cb(void *opaque);
    static int read_input(void *opaque, uint8_t *buf, int size);
    static int64_t seek_input(void *opaque, int64_t offset, int whence);

    AVFormatContext *format_ = nullptr;
    // URL streams: the HTTP connection (ICY headers and titles come from it), and what the
    // demuxer reads: its first bytes, kept from checking its type, then the rest of it.
    AVIOContext *http_ = nullptr;
    AVIOContext *input_ = nullptr;
    std::vector<uint8_t> head_;
    std::size_t head_served_ = 0;
    bool sent_head_ = false; // a URL stream's server sent the whole head without its type showing
    AVCodecContext *codec_ = nullptr;
    AVPacket *packet_ = nullptr;
    AVFrame *frame_ = nullptr;
    SwrContext *swr_ = nullptr;
    // What swr_ was set up for: a frame that differs gets a new converter.
    int swr_rate_ = 0;
    int swr_format_ = -1;
    AVChannelLayout swr_layout_{};
    int stream_index_ = -1;
    bool draining_ = false;
    bool finished_ = false;
    bool seekable_ = true;
    bool is_ogg_ = false;

    uint64_t length_frames_ = 0;
    bool length_exact_ = false;
    bool trim_ = false;           // stop at length_frames_: the source carries padding past it
    uint64_t out_pos_ = 0;        // next frame's index in the source
    uint64_t drop_until_ = 0;     // while seeking: frames before this are dropped
    int64_t origin_pts_ = INT64_MIN; // pts of frame 0, learnt from the first frame

    std::atomic<bool> abort_{false};
    const std::atomic<bool> *cancel_ = nullptr; // for the opening only
    bool network_ = false;
    std::chrono::steady_clock::time_point deadline_{}; // for the opening only
    std::string icy_headers_;
    std::string icy_metadata_;
};

} // namespace ondelys::audio
