#include "decoder.h"

#include "format_registry.h"
#include "icy_headers.h"
#include "mp3_info_tag.h"
#include "sample_limits.h"
#include "stream_type.h"
#include "ondelys_audio.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace ondelys::audio {

const char *const kNetworkProtocols = "http,https,tls,tcp,crypto";

namespace {

// No block FFmpeg allocates for us may exceed this: a damaged header (a WAV's block size,
// say) otherwise has it zero-fill hundreds of megabytes for a 128-byte file. A day-long M4A's
// index stays well under it.
constexpr std::size_t kLargestBlock = 256u << 20;

void LimitBlocks()
{
    static const bool limited = (av_max_alloc(kLargestBlock), true);
    (void)limited;
}

// Decoding restarts this far before a seek target, so codecs with overlapping
// frames (MP3, AAC, Vorbis) are settled when the wanted sample comes out.
constexpr uint64_t kPreRollFrames = kRate / 2;

// Sample rates outside these are damage: converting 4096 samples at 2 Hz to 44.1 kHz
// would take gigabytes, and no real source goes below telephone rates' tenth.
constexpr int kLowestRate = 1000;
constexpr int kHighestRate = 768000;

bool plausible_rate(int rate) { return rate >= kLowestRate && rate <= kHighestRate; }

// Reads the MP3 frame after any ID3v2 tag, where the Xing/LAME tag lives.
std::optional<Mp3InfoTag> read_mp3_info_tag(const std::string &path)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    uint8_t head[10] = {};
    long skip = 0;
    if (std::fread(head, 1, 10, f) == 10 && std::memcmp(head, "ID3", 3) == 0)
        skip = 10 + ((long(head[6] & 0x7f) << 21) | (long(head[7] & 0x7f) << 14) | (long(head[8] & 0x7f) << 7) | long(head[9] & 0x7f))
             + ((head[5] & 0x10) ? 10 : 0);
    std::vector<uint8_t> buf(8192);
    std::size_t n = 0;
    if (std::fseek(f, skip, SEEK_SET) == 0) n = std::fread(buf.data(), 1, buf.size(), f);
    std::fclose(f);
    return parse_mp3_info_tag(buf.data(), n);
}

// What is read of a URL stream before its demuxer is chosen: room for two MPEG frames at
// 320 kbit/s wherever the stream begins, and arrives at once from a server's burst.
constexpr std::size_t kHeadBytes = 4096;
constexpr int kInputBuffer = 32768;

int open_error_code(int averror, bool cancelled, bool deadline_passed, int timed_out)
{
    if (cancelled) return AUDIO_ERROR_CANCELLED;
    if (deadline_passed || averror == AVERROR(ETIMEDOUT)) return timed_out;
    if (averror == AVERROR_INVALIDDATA || averror == AVERROR(EINVAL) || averror == AVERROR_DECODER_NOT_FOUND
        || averror == AVERROR_DEMUXER_NOT_FOUND || averror == AVERROR_STREAM_NOT_FOUND || averror == AVERROR_EOF)
        return AUDIO_ERROR_FORMAT;
    if (averror == AVERROR(ENOMEM)) return AUDIO_ERROR_MEMORY;
    return AUDIO_ERROR_OPEN;
}

} // namespace

int Decoder::timed_out_code() const { return sent_head_ ? AUDIO_ERROR_FORMAT : AUDIO_ERROR_TIMEOUT; }

int Decoder::opening_error(int averror) const
{
    return open_error_code(averror, opening_cancelled(), std::chrono::steady_clock::now() > deadline_, timed_out_code());
}

Decoder::~Decoder()
{
    swr_free(&swr_);
    av_channel_layout_uninit(&swr_layout_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
    if (input_) av_freep(&input_->buffer);
    avio_context_free(&input_);
    avio_closep(&http_);
}

int Decoder::interrupt_cb(void *opaque)
{
    auto *d = static_cast<Decoder *>(opaque);
    if (d->abort_.load(std::memory_order_relaxed) || d->opening_cancelled()) return 1;
    return d->opening_timed_out();
}

int Decoder::read_input(void *opaque, uint8_t *buf, int size)
{
    auto *d = static_cast<Decoder *>(opaque);
    if (d->head_served_ < d->head_.size()) {
        const std::size_t n = std::min(std::size_t(size), d->head_.size() - d->head_served_);
        std::memcpy(buf, d->head_.data() + d->head_served_, n);
        d->head_served_ += n;
        return int(n);
    }
    const int n = avio_read_partial(d->http_, buf, size);
    return n == 0 ? AVERROR_EOF : n;
}

int64_t Decoder::seek_input(void *opaque, int64_t offset, int whence)
{
    auto *d = static_cast<Decoder *>(opaque);
    if (whence == AVSEEK_SIZE) return avio_size(d->http_);
    if ((whence & ~AVSEEK_FORCE) != SEEK_SET) return AVERROR(ENOSYS);
    const auto head = int64_t(d->head_.size());
    // Nothing read past the head yet: back into it without asking the server.
    if (offset >= 0 && offset <= head && avio_tell(d->http_) == head) {
        d->head_served_ = std::size_t(offset);
        return offset;
    }
    const int64_t at = avio_seek(d->http_, offset, SEEK_SET);
    if (at >= 0) d->head_served_ = d->head_.size();
    return at;
}

std::unique_ptr<Decoder> Decoder::open_file(const std::string &path, const FormatRegistry &formats, int &error)
{
    LimitBlocks();
    // Tell a missing or unreadable file from one we cannot decode. Only a regular
    // file: opening a pipe would wait for a writer for ever, and a folder never plays.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat seen {};
    const bool regular = fd >= 0 && ::fstat(fd, &seen) == 0 && S_ISREG(seen.st_mode);
    if (fd >= 0) ::close(fd);
    if (!regular) {
        error = AUDIO_ERROR_OPEN;
        return nullptr;
    }
    std::unique_ptr<Decoder> d(new Decoder);
    AVDictionary *options = nullptr;
    av_dict_set(&options, "format_whitelist", formats.demuxer_whitelist().c_str(), 0);
    // "file:" keeps a path with a colon in it from being read as a protocol.
    const int ret = avformat_open_input(&d->format_, ("file:" + path).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (ret < 0) {
        error = ret == AVERROR(ENOMEM) ? AUDIO_ERROR_MEMORY : AUDIO_ERROR_FORMAT;
        return nullptr;
    }
    if ((error = finish_open(*d, formats)) != AUDIO_OK) return nullptr;
    if (std::strcmp(d->format_->iformat->name, "mp3") == 0) {
        // The demuxer's duration counts the encoder's delay and padding that the
        // decoder drops; the LAME tag has the exact figure.
        if (auto tag = read_mp3_info_tag(path); tag && tag->sample_rate) {
            d->length_frames_ = av_rescale(tag->samples, kRate, tag->sample_rate);
            d->length_exact_ = d->trim_ = true;
        } else {
            d->length_exact_ = false;
        }
    }
    return d;
}

std::unique_ptr<Decoder> Decoder::open_url(const std::string &url, const FormatRegistry &formats,
                                           std::chrono::milliseconds connect_timeout,
                                           const std::atomic<bool> *cancel, int &error)
{
    LimitBlocks();
    std::unique_ptr<Decoder> d(new Decoder);
    d->network_ = true;
    d->cancel_ = cancel;
    d->deadline_ = std::chrono::steady_clock::now() + connect_timeout;
    const auto failed = [&](int averror) {
        error = d->opening_error(averror);
        return nullptr;
    };
    const AVIOInterruptCB interrupt{&Decoder::interrupt_cb, d.get()};
    AVDictionary *options = nullptr;
    // A server may redirect anywhere; never to a local file or a device.
    av_dict_set(&options, "protocol_whitelist", kNetworkProtocols, 0);
    av_dict_set(&options, "icy", "1", 0);
    av_dict_set(&options, "reconnect", "1", 0);
    av_dict_set(&options, "reconnect_streamed", "1", 0);
    av_dict_set(&options, "reconnect_delay_max", "2", 0);
    av_dict_set(&options, "rw_timeout", std::to_string(std::chrono::microseconds(connect_timeout).count()).c_str(), 0);
    av_dict_set(&options, "user_agent", "Ondelys", 0);
    int ret = avio_open2(&d->http_, url.c_str(), AVIO_FLAG_READ, &interrupt, &options);
    av_dict_free(&options);
    if (ret < 0) return failed(ret);

    // Probing a live stream's format reads up to 128 KiB: seconds of a station sent in
    // real time. What the server says it sends decides, when its first bytes agree.
    std::string demuxer;
    uint8_t *mime = nullptr;
    if (av_opt_get(d->http_, "mime_type", AV_OPT_SEARCH_CHILDREN, &mime) >= 0 && mime) {
        demuxer = demuxer_for_content_type(reinterpret_cast<const char *>(mime));
        av_free(mime);
    }
    if (!formats.demuxer_allowed(demuxer)) demuxer.clear();
    bool fits = false;
    d->head_.resize(kHeadBytes);
    std::size_t got = 0;
    while (got < kHeadBytes && !fits) {
        const int n = avio_read_partial(d->http_, d->head_.data() + got, int(kHeadBytes - got));
        if (n <= 0) break;
        got += std::size_t(n);
        fits = !demuxer.empty() && stream_fits_demuxer(demuxer, d->head_.data(), got);
    }
    d->head_.resize(got);
    d->sent_head_ = got == kHeadBytes && !fits;
    if (d->opening_cancelled() || d->opening_timed_out()) return failed(AVERROR_EXIT);
    if (looks_like_hls(d->head_.data(), got)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(d->deadline_ - std::chrono::steady_clock::now());
        return open_hls(url, formats, left, cancel, error);
    }

    const AVInputFormat *format = fits ? av_find_input_format(demuxer.c_str()) : nullptr;

    auto *buffer = static_cast<unsigned char *>(av_malloc(kInputBuffer));
    d->input_ = buffer ? avio_alloc_context(buffer, kInputBuffer, 0, d.get(), &Decoder::read_input, nullptr,
                                            &Decoder::seek_input)
                       : nullptr;
    d->format_ = avformat_alloc_context();
    if (!d->input_ || !d->format_) {
        if (!d->input_) av_free(buffer);
        error = AUDIO_ERROR_MEMORY;
        return nullptr;
    }
    d->input_->seekable = d->http_->seekable;
    d->format_->pb = d->input_;
    d->format_->interrupt_callback = interrupt;
    av_dict_set(&options, "format_whitelist", formats.demuxer_whitelist().c_str(), 0);
    // Timestamps are not needed to play a station; waiting for one reads 50 packets first,
    // over a second of a live stream.
    av_dict_set(&options, "max_ts_probe", "0", 0);
    ret = avformat_open_input(&d->format_, url.c_str(), format, &options);
    av_dict_free(&options);
    if (ret < 0) return failed(ret);
    if ((error = finish_open(*d, formats)) != AUDIO_OK) {
        if (d->opening_cancelled()) error = AUDIO_ERROR_CANCELLED;
        else if (d->opening_timed_out()) error = d->timed_out_code();
        return nullptr;
    }
    d->seekable_ = d->input_->seekable & AVIO_SEEKABLE_NORMAL;
    uint8_t *headers = nullptr;
    if (av_opt_get(d->http_, "icy_metadata_headers", AV_OPT_SEARCH_CHILDREN, &headers) >= 0 && headers) {
        if (*headers) d->icy_headers_ = nul_separated_headers(reinterpret_cast<const char *>(headers));
        av_free(headers);
    }
    DecoderEvents ignored;
    d->poll_icy(ignored);
    d->take_ogg_title(ignored);
    return d;
}

std::unique_ptr<Decoder> Decoder::open_hls(const std::string &url, const FormatRegistry &formats,
                                           std::chrono::milliseconds connect_timeout,
                                           const std::atomic<bool> *cancel, int &error)
{
    std::unique_ptr<Decoder> d(new Decoder);
    d->network_ = true;
    d->cancel_ = cancel;
    d->deadline_ = std::chrono::steady_clock::now() + connect_timeout;
    const auto failed = [&](int averror) {
        error = d->opening_error(averror);
        return nullptr;
    };
    d->format_ = avformat_alloc_context();
    if (!d->format_) {
        error = AUDIO_ERROR_MEMORY;
        return nullptr;
    }
    d->format_->interrupt_callback = AVIOInterruptCB{&Decoder::interrupt_cb, d.get()};
    AVDictionary *options = nullptr;
    // The segments come from wherever the playlist says, over the network only.
    av_dict_set(&options, "protocol_whitelist", kNetworkProtocols, 0);
    // Segments are MPEG-TS or packed audio, their sound decoded as any stream's.
    av_dict_set(&options, "format_whitelist", (formats.demuxer_whitelist() + ",hls,mpegts").c_str(), 0);
    av_dict_set(&options, "user_agent", "Ondelys", 0);
    av_dict_set(&options, "rw_timeout", std::to_string(std::chrono::microseconds(connect_timeout).count()).c_str(), 0);
    av_dict_set(&options, "max_ts_probe", "0", 0);
    const int ret = avformat_open_input(&d->format_, url.c_str(), av_find_input_format("hls"), &options);
    av_dict_free(&options);
    if (ret < 0) return failed(ret);
    if ((error = finish_open(*d, formats)) != AUDIO_OK) {
        if (d->opening_cancelled()) error = AUDIO_ERROR_CANCELLED;
        else if (d->opening_timed_out()) error = AUDIO_ERROR_TIMEOUT;
        return nullptr;
    }
    d->seekable_ = false;
    return d;
}

int Decoder::finish_open(Decoder &d, const FormatRegistry &formats)
{
    if (avformat_find_stream_info(d.format_, nullptr) < 0) return AUDIO_ERROR_FORMAT;
    d.stream_index_ = av_find_best_stream(d.format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (d.stream_index_ < 0) return AUDIO_ERROR_FORMAT;
    for (unsigned i = 0; i < d.format_->nb_streams; ++i)
        if (int(i) != d.stream_index_) d.format_->streams[i]->discard = AVDISCARD_ALL;
    AVStream *st = d.format_->streams[d.stream_index_];
    if (st->codecpar->sample_rate != 0 && !plausible_rate(st->codecpar->sample_rate)) return AUDIO_ERROR_FORMAT;
    const AVCodec *codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec || !formats.decoder_allowed(codec->name, codec->id)) return AUDIO_ERROR_FORMAT;
    d.codec_ = avcodec_alloc_context3(codec);
    d.packet_ = av_packet_alloc();
    d.frame_ = av_frame_alloc();
    if (!d.codec_ || !d.packet_ || !d.frame_) return AUDIO_ERROR_MEMORY;
    if (avcodec_parameters_to_context(d.codec_, st->codecpar) < 0) return AUDIO_ERROR_FORMAT;
    d.codec_->pkt_timebase = st->time_base;
    if (avcodec_open2(d.codec_, codec, nullptr) < 0) return AUDIO_ERROR_FORMAT;
    d.is_ogg_ = std::strcmp(d.format_->iformat->name, "ogg") == 0;
    st->event_flags &= ~AVSTREAM_EVENT_FLAG_METADATA_UPDATED;
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0) {
        d.length_frames_ = av_rescale_q(st->duration, st->time_base, AVRational{1, kRate});
        d.length_exact_ = true; // WAV, Ogg granules, MP4 edit lists: the real sample count
        // MP4 keeps the encoder's trailing padding in its last packet; a chained
        // Ogg's duration covers only its last part, so it is not a limit.
        d.trim_ = std::strcmp(d.format_->iformat->name, "mov,mp4,m4a,3gp,3g2,mj2") == 0;
    } else if (d.format_->duration != AV_NOPTS_VALUE && d.format_->duration > 0) {
        d.length_frames_ = av_rescale(d.format_->duration, kRate, AV_TIME_BASE);
    }
    return AUDIO_OK;
}

void Decoder::poll_icy(DecoderEvents &events)
{
    if (!http_) return;
    uint8_t *meta = nullptr;
    if (av_opt_get(http_, "icy_metadata_packet", AV_OPT_SEARCH_CHILDREN, &meta) >= 0 && meta) {
        if (*meta && icy_metadata_ != reinterpret_cast<const char *>(meta)) {
            icy_metadata_ = reinterpret_cast<const char *>(meta);
            events.new_metadata = true;
        }
        av_free(meta);
    }
}

void Decoder::take_ogg_title(DecoderEvents &events)
{
    if (!is_ogg_) return;
    const AVDictionary *comments = format_->streams[stream_index_]->metadata;
    const AVDictionaryEntry *artist = av_dict_get(comments, "artist", nullptr, 0);
    const AVDictionaryEntry *title = av_dict_get(comments, "title", nullptr, 0);
    std::string block = title_block(artist ? artist->value : "", title ? title->value : "");
    if (!block.empty() && block != icy_metadata_) {
        icy_metadata_ = std::move(block);
        events.new_metadata = true;
    }
}

bool Decoder::decode_more(std::vector<float> &out, DecoderEvents &events)
{
    const std::size_t before = out.size();
    while (out.size() == before) {
        if (finished_) return false;
        int ret = avcodec_receive_frame(codec_, frame_);
        if (ret == 0) {
            deliver(frame_, out);
            av_frame_unref(frame_);
            continue;
        }
        if (ret == AVERROR_EOF) {
            finished_ = true;
            return false;
        }
        if (ret != AVERROR(EAGAIN)) continue; // a damaged frame: skip it
        if (draining_) {
            finished_ = true;
            return false;
        }
        ret = av_read_frame(format_, packet_);
        if (network_) poll_icy(events);
        if (ret < 0) {
            draining_ = true;
            avcodec_send_packet(codec_, nullptr);
            continue;
        }
        if (packet_->stream_index == stream_index_) {
            AVStream *st = format_->streams[stream_index_];
            if (is_ogg_ && (st->event_flags & AVSTREAM_EVENT_FLAG_METADATA_UPDATED)) {
                st->event_flags &= ~AVSTREAM_EVENT_FLAG_METADATA_UPDATED;
                events.new_logical_ogg = true;
                // A station's Ogg stream has no ICY titles: its comments name the song.
                if (network_) take_ogg_title(events);
            }
            avcodec_send_packet(codec_, packet_);
        }
        av_packet_unref(packet_);
    }
    return true;
}

void Decoder::deliver(AVFrame *frame, std::vector<float> &out)
{
    // A damaged MP3 may switch between mono and stereo (or change rate) from one
    // frame to the next: a converter set up for other input would read planes
    // the frame does not have.
    if (!plausible_rate(frame->sample_rate)) return;
    if (!swr_ || frame->sample_rate != swr_rate_ || frame->format != swr_format_
        || av_channel_layout_compare(&frame->ch_layout, &swr_layout_) != 0) {
        swr_free(&swr_);
        av_channel_layout_uninit(&swr_layout_);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        AVChannelLayout in = frame->ch_layout;
        if (in.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&in, in.nb_channels);
        if (swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_FLT, kRate, &in, AVSampleFormat(frame->format),
                                frame->sample_rate, 0, nullptr) < 0 || swr_init(swr_) < 0
            || av_channel_layout_copy(&swr_layout_, &frame->ch_layout) < 0) {
            swr_free(&swr_);
            return;
        }
        swr_rate_ = frame->sample_rate;
        swr_format_ = frame->format;
    }
    const int room = swr_get_out_samples(swr_, frame->nb_samples);
    if (room <= 0) return;
    // Converted straight into `out`, whose capacity the decoder thread keeps: no copy
    // through a buffer of our own.
    const std::size_t from = out.size();
    out.resize(from + std::size_t(room) * 2);
    uint8_t *dst = reinterpret_cast<uint8_t *>(out.data() + from);
    const int n = swr_convert(swr_, &dst, room, const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
    if (n <= 0) {
        out.resize(from);
        return;
    }

    const AVStream *st = format_->streams[stream_index_];
    const int64_t pts = frame->best_effort_timestamp;
    if (pts != AV_NOPTS_VALUE && origin_pts_ == INT64_MIN) origin_pts_ = pts;
    uint64_t skip = 0;
    if (drop_until_ > 0) {
        // After a seek: place this frame by its timestamp and drop what lies
        // before the target.
        uint64_t index = out_pos_;
        if (pts != AV_NOPTS_VALUE) {
            const int64_t rel = av_rescale_q(pts - origin_pts_, st->time_base, AVRational{1, kRate});
            index = rel > 0 ? uint64_t(rel) : 0;
        }
        if (index + uint64_t(n) <= drop_until_) {
            out_pos_ = index + n;
            out.resize(from);
            return;
        }
        skip = index < drop_until_ ? drop_until_ - index : 0;
        out_pos_ = index + skip;
        drop_until_ = 0;
    }
    uint64_t count = uint64_t(n) - skip;
    // The container's count is the truth: MP4 carries encoder padding past it.
    if (trim_ && length_frames_ > 0) count = out_pos_ >= length_frames_ ? 0 : std::min(count, length_frames_ - out_pos_);
    float *kept = out.data() + from;
    if (skip > 0) std::memmove(kept, kept + skip * 2, count * 2 * sizeof(float));
    out.resize(from + count * 2);
    limit_samples(kept, count * 2);
    out_pos_ += count;
}

bool Decoder::seek(uint64_t frame)
{
    if (!seekable_) return false;
    AVStream *st = format_->streams[stream_index_];
    const uint64_t from = frame > kPreRollFrames ? frame - kPreRollFrames : 0;
    const int64_t origin = origin_pts_ == INT64_MIN ? (st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time) : origin_pts_;
    const int64_t ts = origin + av_rescale_q(int64_t(from), AVRational{1, kRate}, st->time_base);
    const auto seek_to = [&](int64_t t) {
        return av_seek_frame(format_, stream_index_, t, AVSEEK_FLAG_BACKWARD) >= 0
            || av_seek_frame(format_, stream_index_, t, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) >= 0;
    };
    // Going back to the start must land before the first packet, so the
    // demuxer restores the encoder-delay skip (MP4 priming); not every
    // demuxer takes a time before the start, hence the second try.
    const int64_t start = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
    const bool moved = (from == 0 && seek_to(std::min(ts, start) - av_rescale_q(kRate, AVRational{1, kRate}, st->time_base)))
                    || seek_to(from == 0 ? std::min(ts, start) : ts);
    if (!moved) return false;
    avcodec_flush_buffers(codec_);
    swr_free(&swr_);
    draining_ = finished_ = false;
    out_pos_ = from;
    // Until `frame` comes out, frames are placed by their timestamps and dropped.
    drop_until_ = frame;
    return true;
}

} // namespace ondelys::audio
