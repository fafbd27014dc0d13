#include "engine.h"

#include "device_names.h"
#include "error_code.h"
#include "plugin_abi.h"
#include "station_playlist.h"

#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <new>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace ondelys::audio {

namespace {

// Decoded ahead before a file starts (more than a capture block), and how long
// Play may wait for it.
// (~0.46 s: what an output that queues ahead adds at once when a stream starts).
constexpr std::size_t kStartCushionFrames = 20480;
constexpr std::chrono::milliseconds kStartCushionWait{500};

// The player's thread must never wait longer than this for a server (unless option 11
// says otherwise).
constexpr auto kConnectTimeout = std::chrono::milliseconds(8000);
constexpr const char *kDefaultName = "Sortie par défaut";

bool fail(int code)
{
    set_last_error(code);
    return false;
}

template <typename T>
T with_code(int code, T value)
{
    set_last_error(code);
    return value;
}

bool ok()
{
    set_last_error(AUDIO_OK);
    return true;
}

struct Deadline {
    std::chrono::steady_clock::time_point at;
    const std::atomic<bool> *cancel;
    static int passed(void *opaque)
    {
        const auto *d = static_cast<Deadline *>(opaque);
        return d->cancel->load() || std::chrono::steady_clock::now() > d->at;
    }
};

// A station playlist's text, bounded in size and time, and given up once `cancel` is set.
bool fetch_text(const std::string &url, std::chrono::milliseconds timeout, const std::atomic<bool> *cancel,
                std::string &text, int &error)
{
    Deadline deadline{std::chrono::steady_clock::now() + timeout, cancel};
    AVIOInterruptCB interrupt{&Deadline::passed, &deadline};
    AVIOContext *io = nullptr;
    AVDictionary *options = nullptr;
    av_dict_set(&options, "user_agent", "Ondelys", 0);
    av_dict_set(&options, "protocol_whitelist", kNetworkProtocols, 0);
    const int ret = avio_open2(&io, url.c_str(), AVIO_FLAG_READ, &interrupt, &options);
    av_dict_free(&options);
    if (ret < 0) {
        error = cancel->load() ? AUDIO_ERROR_CANCELLED : Deadline::passed(&deadline) ? AUDIO_ERROR_TIMEOUT : AUDIO_ERROR_OPEN;
        return false;
    }
    char buf[4096];
    int n;
    while (text.size() < 65536 && (n = avio_read(io, reinterpret_cast<unsigned char *>(buf), sizeof buf)) > 0)
        text.append(buf, std::size_t(n));
    avio_closep(&io);
    return true;
}

// The device this thread chose last, by generation, so that renumbering by a walk keeps it;
// 0: none.
thread_local uint64_t t_chosen_generation = 0;

// The calling thread's anchor for its commands (BASS_ChannelAnchorCommands); 0: none.
thread_local uint32_t t_anchor_stream = 0;
thread_local uint64_t t_anchor_frame = 0;

} // namespace

thread_local const Engine::Event *Engine::running_event_ = nullptr;

Engine &Engine::instance()
{
    static Engine engine;
    return engine;
}

Engine::~Engine()
{
    // At process exit: streams go before the devices whose threads render them.
    {
        MutexLock lock(mutex_);
        std::vector<uint32_t> all;
        for (auto &[h, rec] : streams_) all.push_back(h);
        for (uint32_t h : all) release_stream(h);
        devices_.clear();
        orphans_.clear();
    }
    stop_notifier();
    if (sdl_ready_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool Engine::use_capture()
{
    // The backend is chosen afresh while no device is open.
    if (devices_.empty()) {
        const char *env = std::getenv("ONDELYS_AUDIO_OUTPUT");
        const std::string value = env ? env : "";
        capture_stepped_ = value.rfind("capture-stepped:", 0) == 0;
        capture_dir_ = value.rfind("capture:", 0) == 0 ? value.substr(8)
                       : capture_stepped_                ? value.substr(16)
                                                         : std::string();
    }
    return !capture_dir_.empty();
}

void Engine::refresh_walk()
{
    std::vector<std::string> last = std::move(walk_names_);
    std::vector<uint32_t> last_flags = std::move(walk_flags_);
    std::vector<std::string> last_sinks = std::move(sdl_names_);
    walk_names_.assign(1, kDefaultName);
    walk_flags_.assign(1, AUDIO_DEVICE_ENABLED);
    sdl_names_.assign(1, std::string());
    walk_capture_ = use_capture();
    if (walk_capture_) {
        walk_names_.push_back("Capture 1");
        walk_names_.push_back("Capture 2");
        walk_flags_.resize(3, AUDIO_DEVICE_ENABLED);
        walk_driver_ = "capture";
        return;
    }
    // A PipeWire server where one answers, spoken to natively; else a PulseAudio server
    // (PipeWire's own PulseAudio service too, when asked for); SDL where neither answers, or
    // when asked for. The backend changes only while no device is open.
    const char *env = std::getenv("ONDELYS_AUDIO_OUTPUT");
    const std::string asked = env ? env : "";
    if (asked != "sdl" && asked != "pulse" && (devices_.empty() || walk_pipewire_)) {
        const auto sinks = pipewire_directory_.list();
        if (sinks || !devices_.empty()) {
            walk_pipewire_ = true;
            walk_pulse_ = false;
            walk_driver_ = "pipewire";
            if (sinks) walk_pulse(*sinks);
            return;
        }
    }
    walk_pipewire_ = false;
    if (devices_.empty() || walk_pulse_) {
        const auto sinks = asked == "sdl" ? std::nullopt : pulse_directory_.list();
        if (sinks || !devices_.empty()) {
            walk_pulse_ = true;
            walk_driver_ = "pulse";
            if (sinks) {
                walk_pulse(*sinks);
            } else if (last.size() == last_flags.size() && last.size() == last_sinks.size()) {
                // The server is away (restarting): its sinks are taken to be what they were,
                // so that no deck leaves its card for an outage.
                walk_names_ = std::move(last);
                walk_flags_ = std::move(last_flags);
                sdl_names_ = std::move(last_sinks);
            }
            return;
        }
    }
    walk_pulse_ = false;
    if (!sdl_ready_) {
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Ondelys");
        sdl_ready_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    if (!sdl_ready_) return;
    walk_driver_ = SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "sdl";
    const int n = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < n; ++i)
        if (const char *name = SDL_GetAudioDeviceName(i, 0)) sdl_names_.emplace_back(name);
    const std::vector<std::string> listed = listed_device_names(sdl_names_, last);
    walk_names_.insert(walk_names_.end(), listed.begin() + 1, listed.end());
    walk_flags_.resize(walk_names_.size(), AUDIO_DEVICE_ENABLED);
}

void Engine::walk_pulse(const std::vector<PulseSink> &sinks)
{
    // The server's list is always current: two sinks of one description are told apart
    // as the desktop's sound settings would show them, "Name" then "Name (2)".
    std::map<std::string, int> seen;
    for (const PulseSink &sink : sinks) {
        const int n = ++seen[sink.description];
        walk_names_.push_back(n == 1 ? sink.description : sink.description + " (" + std::to_string(n) + ")");
        walk_flags_.push_back(AUDIO_DEVICE_ENABLED | (sink.is_default ? AUDIO_DEVICE_DEFAULT : 0u));
        sdl_names_.push_back(sink.name);
    }
}

int Engine::device_count()
{
    // A walk stays as the player saw it unless the backend itself changed.
    if (walk_names_.empty() || walk_capture_ != use_capture()) refresh_walk();
    return int(walk_names_.size());
}

bool Engine::device_info(int device, AudioDeviceInfo *info)
{
    MutexLock lock(mutex_);
    if (!info) return fail(AUDIO_ERROR_PARAMETER);
    if (device == -1) device = 0;
    // Device 0 starts a walk: re-enumerate so plugged cards appear.
    if (device == 0 || walk_names_.empty()) {
        refresh_walk();
        follow_walk();
    }
    if (device < 0 || device >= int(walk_names_.size())) return fail(AUDIO_ERROR_DEVICE);
    info->name = walk_names_[std::size_t(device)].c_str();
    info->driver = walk_driver_.c_str();
    info->flags = walk_flags_[std::size_t(device)];
    return ok();
}

bool Engine::init(int device)
{
    MutexLock lock(mutex_);
    if (device == -1) device = 0;
    if (device < 0 || device >= device_count()) return fail(AUDIO_ERROR_DEVICE);
    if (devices_.count(device)) return fail(AUDIO_ERROR_ALREADY);
    if (av_log_get_level() > AV_LOG_FATAL && !std::getenv("ONDELYS_AUDIO_DEBUG")) av_log_set_level(AV_LOG_QUIET);
    Device d{next_generation_++, walk_names_[std::size_t(device)], std::make_unique<Mixer>(), nullptr};
    if (use_capture())
        d.output = open_capture_output(capture_dir_ + "/device-" + std::to_string(device) + ".wav", *d.mixer,
                                       capture_stepped_);
    else if (walk_pipewire_)
        d.output = open_pipewire_output(sdl_names_[std::size_t(device)], *d.mixer);
    else if (walk_pulse_)
        d.output = open_pulse_output(sdl_names_[std::size_t(device)], *d.mixer);
    else
        d.output = open_sdl_output(sdl_names_[std::size_t(device)], *d.mixer);
    if (!d.output) return fail(AUDIO_ERROR_DEVICE);
    t_chosen_generation = d.generation;
    devices_.emplace(device, std::move(d));
    current_ = device;
    if (!notifier_.joinable()) {
        MutexLock events(events_mutex_);
        notifier_stop_ = false;
        notifier_ = std::thread([this] { notifier_loop(); });
    } else {
        kick_notifier();
    }
    return ok();
}

bool Engine::free_current()
{
    {
        MutexLock lock(mutex_);
        auto it = devices_.find(current_device());
        if (it == devices_.end()) return fail(AUDIO_ERROR_NOT_INIT);
        std::vector<uint32_t> doomed;
        for (auto &[h, rec] : streams_)
            if (rec.owner == &it->second) doomed.push_back(h);
        for (uint32_t h : doomed) release_stream(h);
        for (UrlOpening *opening : url_openings_)
            if (opening->generation == it->second.generation) opening->cancel.store(true);
        devices_.erase(it); // closes the output: no render runs after this
        current_ = devices_.empty() ? -1 : devices_.begin()->first;
        if (!devices_.empty()) return ok();
    }
    // A sync routine may free the last device; its own thread cannot join itself.
    if (std::this_thread::get_id() != notifier_.get_id()) stop_notifier();
    return ok();
}

bool Engine::set_device(int device)
{
    MutexLock lock(mutex_);
    if (device == -1) device = 0;
    if (device < 0 || device >= device_count()) return fail(AUDIO_ERROR_DEVICE);
    auto it = devices_.find(device);
    if (it == devices_.end()) return fail(AUDIO_ERROR_NOT_INIT);
    current_ = device;
    t_chosen_generation = it->second.generation;
    return ok();
}

int Engine::get_device()
{
    MutexLock lock(mutex_);
    const int device = current_device();
    if (!devices_.count(device)) return with_code(AUDIO_ERROR_NOT_INIT, -1);
    return with_code(AUDIO_OK, device);
}

int Engine::current_device()
{
    if (t_chosen_generation)
        for (const auto &[number, device] : devices_)
            if (device.generation == t_chosen_generation) return number;
    return current_;
}

uint32_t Engine::plugin_load(const std::string &path)
{
    MutexLock lock(mutex_);
    if (auto it = plugins_.find(path); it != plugins_.end()) return with_code(AUDIO_OK, it->second);
    if (access(path.c_str(), R_OK) != 0) return with_code(AUDIO_ERROR_OPEN, 0u);
    void *lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return with_code(AUDIO_ERROR_PLUGIN, 0u);
    auto entry = reinterpret_cast<OndelysAudioPluginEntry>(dlsym(lib, ONDELYS_AUDIO_PLUGIN_ENTRY));
    const OndelysAudioPlugin *plugin = entry ? entry() : nullptr;
    if (!plugin || plugin->magic != ONDELYS_AUDIO_PLUGIN_MAGIC || plugin->abi_version != ONDELYS_AUDIO_PLUGIN_ABI
        || (plugin->check && plugin->check() != 0)) {
        dlclose(lib);
        return with_code(AUDIO_ERROR_PLUGIN, 0u);
    }
    // Kept loaded for the life of the process: its strings stay referenced.
    formats_.add(plugin->demuxers ? plugin->demuxers : "", plugin->decoders ? plugin->decoders : "");
    const uint32_t handle = next_handle_++;
    plugins_.emplace(path, handle);
    return with_code(AUDIO_OK, handle);
}

bool Engine::set_config(uint32_t option, uint32_t value)
{
    // Outside the lock: an advance waits for decoders, and an output closing under the
    // lock waits for the advance.
    if (option == AUDIO_CONFIG_CAPTURE_ADVANCE) return advance_stepped_captures(value) ? ok() : fail(AUDIO_ERROR_NOT_INIT);
    MutexLock lock(mutex_);
    switch (option) {
    case AUDIO_CONFIG_NET_PLAYLIST: follow_playlists_ = value != 0; return ok();
    case AUDIO_CONFIG_NET_TIMEOUT:
        connect_timeout_ = value ? std::chrono::milliseconds(value) : kConnectTimeout;
        return ok();
    case AUDIO_CONFIG_FLOATDSP: // DSP routines always get floats
    case AUDIO_CONFIG_BUFFER: return ok();
    default: return fail(AUDIO_ERROR_PARAMETER);
    }
}

std::optional<Engine::Target> Engine::current_target()
{
    MutexLock lock(mutex_);
    const int device = current_device();
    auto it = devices_.find(device);
    if (it == devices_.end()) return std::nullopt;
    return Target{device, it->second.generation, follow_playlists_, connect_timeout_};
}

uint32_t Engine::create_file(const std::string &path, uint32_t flags)
{
    if (flags & AUDIO_STREAM_DECODE) {
        int error = AUDIO_OK;
        auto decoder = Decoder::open_file(path, formats_, error);
        if (!decoder) return with_code(error, 0u);
        decoder->end_opening();
        auto decode = std::make_shared<DecodeOnly>();
        {
            MutexLock own(decode->mutex);
            decode->decoder = std::move(decoder);
        }
        MutexLock lock(mutex_);
        const uint32_t handle = next_handle_++;
        decodes_.emplace(handle, std::move(decode));
        return with_code(AUDIO_OK, handle);
    }
    const auto target = current_target();
    if (!target) return with_code(AUDIO_ERROR_NOT_INIT, 0u);
    int error = AUDIO_OK;
    auto decoder = Decoder::open_file(path, formats_, error);
    if (!decoder) return with_code(error, 0u);
    return add_stream(std::move(decoder), flags, target->device, target->generation);
}

uint32_t Engine::decode_data(uint32_t handle, float *buffer, uint32_t length_bytes)
{
    std::shared_ptr<DecodeOnly> decode;
    {
        MutexLock lock(mutex_);
        auto it = decodes_.find(handle);
        if (it == decodes_.end()) return with_code(AUDIO_ERROR_HANDLE, UINT32_MAX);
        decode = it->second;
    }
    MutexLock own(decode->mutex);
    const std::size_t wanted = length_bytes / 8 * 2;
    std::size_t written = 0;
    DecoderEvents ignored;
    while (written < wanted) {
        if (decode->given == decode->pending.size()) {
            decode->pending.clear();
            decode->given = 0;
            if (decode->ended || !decode->decoder->decode_more(decode->pending, ignored)) {
                decode->ended = true;
                break;
            }
        }
        const std::size_t n = std::min(wanted - written, decode->pending.size() - decode->given);
        std::copy_n(decode->pending.data() + decode->given, n, buffer + written);
        decode->given += n;
        written += n;
    }
    if (written == 0 && wanted > 0) return with_code(AUDIO_ERROR_ENDED, UINT32_MAX);
    return with_code(AUDIO_OK, uint32_t(written * sizeof(float)));
}

uint32_t Engine::create_url(const std::string &url, uint32_t flags)
{
    const auto target = current_target();
    if (!target) return with_code(AUDIO_ERROR_NOT_INIT, 0u);
    UrlOpening opening{target->generation};
    {
        MutexLock lock(mutex_);
        url_openings_.push_back(&opening);
    }
    struct Unlist {
        Engine &engine;
        UrlOpening *opening;
        ~Unlist()
        {
            MutexLock lock(engine.mutex_);
            std::erase(engine.url_openings_, opening);
        }
    } unlist{*this, &opening};

    std::vector<std::string> candidates{url};
    int error = AUDIO_OK;
    const auto start = std::chrono::steady_clock::now(); // one bound for playlist and stream
    if (target->follow_playlists && looks_like_station_playlist(url)) {
        std::string text;
        if (!fetch_text(url, target->connect_timeout, &opening.cancel, text, error)) return with_code(error, 0u);
        candidates = parse_station_playlist(text);
        if (candidates.empty()) return with_code(AUDIO_ERROR_FORMAT, 0u);
    }
    for (const auto &candidate : candidates) {
        if (opening.cancel.load()) return with_code(AUDIO_ERROR_CANCELLED, 0u);
        const auto left = target->connect_timeout - std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (left <= std::chrono::milliseconds(0)) return with_code(AUDIO_ERROR_TIMEOUT, 0u);
        auto decoder = Decoder::open_url(candidate, formats_, left, &opening.cancel, error);
        if (decoder) return add_stream(std::move(decoder), flags, target->device, target->generation, &opening.cancel);
    }
    return with_code(error, 0u);
}

void Engine::cancel_url_opens()
{
    MutexLock lock(mutex_);
    for (UrlOpening *opening : url_openings_) opening->cancel.store(true);
    set_last_error(AUDIO_OK);
}

uint32_t Engine::add_stream(std::unique_ptr<Decoder> decoder, uint32_t flags, int device, uint64_t generation,
                            const std::atomic<bool> *cancel)
{
    // Decoding the first frames here proves the source plays, so a broken file
    // fails at creation rather than going silent later.
    std::vector<float> first;
    DecoderEvents ignored;
    if (!decoder->decode_more(first, ignored))
        return with_code(decoder->opening_cancelled()   ? AUDIO_ERROR_CANCELLED
                         : decoder->opening_timed_out() ? decoder->timed_out_code()
                                                        : AUDIO_ERROR_FORMAT,
                         0u);
    decoder->end_opening();

    StreamOptions options;
    options.block_mode = flags & AUDIO_STREAM_BLOCK;
    options.auto_free = flags & AUDIO_STREAM_AUTOFREE;
    options.seekable = !options.block_mode && decoder->seekable();
    // A file gets its start cushion here, before anyone holds the handle, so that Play
    // starts it at once. Decoded on this thread: handing it to the stream's own thread
    // and polling for it cost milliseconds more on a busy machine, and a crossfade's new
    // track is created after its moment has come.
    if (options.seekable) {
        const auto until = std::chrono::steady_clock::now() + kStartCushionWait;
        while (first.size() / 2 < kStartCushionFrames && std::chrono::steady_clock::now() < until
               && decoder->decode_more(first, ignored)) {
        }
    }
    uint32_t handle;
    {
        MutexLock lock(mutex_);
        handle = next_handle_++;
    }
    auto stream = std::make_shared<Stream>(handle, std::move(decoder), std::move(first), options,
                                           [this](uint32_t h, StreamEvent e, const StreamTags &tags) {
                                               post(h, e == StreamEvent::Metadata ? AUDIO_SYNC_META : AUDIO_SYNC_OGG_CHANGE, tags);
                                           });
    MutexLock lock(mutex_);
    // Under the lock that cancelling takes: a cancelled opening never hands out a stream.
    if (cancel && cancel->load()) return with_code(AUDIO_ERROR_CANCELLED, 0u);
    auto it = devices_.find(device);
    if (it == devices_.end() || it->second.generation != generation) return with_code(AUDIO_ERROR_NOT_INIT, 0u);
    if (!it->second.mixer->attach(stream.get())) return with_code(AUDIO_ERROR_MEMORY, 0u);
    streams_.emplace(handle, StreamRecord{&it->second, std::move(stream), {}});
    return with_code(AUDIO_OK, handle);
}

Engine::StreamRecord *Engine::find(uint32_t handle)
{
    auto it = streams_.find(handle);
    if (it == streams_.end()) {
        set_last_error(AUDIO_ERROR_HANDLE);
        return nullptr;
    }
    return &it->second;
}

void Engine::release_stream(uint32_t handle)
{
    auto it = streams_.find(handle);
    if (it == streams_.end()) return;
    Device &owner = *it->second.owner;
    owner.mixer->detach(it->second.stream.get());
    // An output that queues ahead takes the stream's sound back out of its queue.
    owner.output->revise();
    streams_.erase(it);
    drop_idle_orphans();
}

void Engine::follow_walk()
{
    // A card unplugged moves the numbers of the cards after it: each open device takes
    // the number its output has now, so a number always names what the walk lists.
    DeviceMap kept;
    std::vector<bool> taken(walk_names_.size(), false);
    const Device *current = devices_.count(current_) ? &devices_.at(current_) : nullptr;
    int now_current = -1;
    while (!devices_.empty()) {
        auto node = devices_.extract(devices_.begin());
        int number = -1;
        for (std::size_t i = 0; i < walk_names_.size() && number < 0; ++i)
            if (!taken[i] && walk_names_[i] == node.mapped().name) number = int(i);
        if (number < 0) {
            orphans_.push_back(std::move(node));
            continue;
        }
        taken[std::size_t(number)] = true;
        if (&node.mapped() == current) now_current = number;
        node.key() = number;
        kept.insert(std::move(node));
    }
    devices_.swap(kept);
    current_ = now_current >= 0 ? now_current : devices_.empty() ? -1 : devices_.begin()->first;
    drop_idle_orphans();
}

void Engine::orphan(DeviceMap::iterator it)
{
    const bool was_current = it->first == current_;
    orphans_.push_back(devices_.extract(it));
    if (was_current) current_ = devices_.empty() ? -1 : devices_.begin()->first;
    drop_idle_orphans();
}

void Engine::drop_idle_orphans()
{
    for (auto o = orphans_.begin(); o != orphans_.end();) {
        const Device *d = &o->mapped();
        bool used = false;
        for (auto &[h, rec] : streams_) used = used || rec.owner == d;
        o = used ? o + 1 : orphans_.erase(o); // closes its output
    }
}

bool Engine::play(uint32_t handle, bool restart)
{
    std::shared_ptr<Stream> waited; // released after the lock: the last owner joins its thread
    MutexLock lock(mutex_);
    StreamRecord *rec = find(handle);
    if (!rec) return false;
    if (rec->owner->lost) return fail(AUDIO_ERROR_DEVICE);
    if (restart || rec->stream->ended()) {
        if (rec->stream->options().seekable) {
            if (!rec->stream->seek(0, *rec->owner->mixer)) return fail(AUDIO_ERROR_UNKNOWN);
        } else if (rec->stream->ended()) {
            return fail(AUDIO_ERROR_NOT_AVAILABLE); // a live stream cannot start over
        }
    }
    // A file starts only with a cushion decoded ahead, so that a busy machine cannot
    // starve its first blocks and cut a gap into its opening. Creation waited for it
    // already; after a seek it is decoded again. The wait runs without the lock, so no
    // other call (of the player's interface, of a sync routine) waits with it; then the
    // stream is looked up again, as it may have been freed or its card lost meanwhile.
    if (rec->stream->options().seekable && !rec->stream->playing()) {
        waited = rec->stream;
        lock.unlock();
        waited->wait_buffered(kStartCushionFrames, kStartCushionWait);
        lock.lock();
        rec = find(handle);
        if (!rec) return false;
        if (rec->owner->lost) return fail(AUDIO_ERROR_DEVICE);
    }
    Stream &s = *rec->stream;
    s.play(command_frame(*rec));
    rec->owner->output->wake();
    if (s.options().auto_free || rec->owner->output->can_be_lost()) kick_notifier();
    return ok();
}

bool Engine::stop(uint32_t handle)
{
    MutexLock lock(mutex_);
    StreamRecord *rec = find(handle);
    if (!rec) return false;
    rec->stream->stop(command_frame(*rec));
    rec->owner->output->revise();
    // Its position then is where it stopped, not what was queued past it.
    if (!rec->owner->lost) rec->owner->mixer->settle(std::chrono::milliseconds(100));
    if (rec->stream->options().auto_free) release_stream(handle);
    return ok();
}

bool Engine::free_stream(uint32_t handle)
{
    MutexLock lock(mutex_);
    if (decodes_.erase(handle)) return ok();
    if (!find(handle)) return false;
    release_stream(handle);
    return ok();
}

uint32_t Engine::is_active(uint32_t handle)
{
    MutexLock lock(mutex_);
    StreamRecord *rec = find(handle);
    if (!rec) return AUDIO_ACTIVE_STOPPED;
    set_last_error(AUDIO_OK);
    if (rec->owner->lost) return AUDIO_ACTIVE_STOPPED;
    // An end rendered ahead plays until it is heard.
    if (!rec->stream->playing())
        return rec->stream->ended() && rec->owner->mixer->still_heard(*rec->stream) ? AUDIO_ACTIVE_PLAYING
                                                                                    : AUDIO_ACTIVE_STOPPED;
    return rec->stream->stalled() ? AUDIO_ACTIVE_STALLED : AUDIO_ACTIVE_PLAYING;
}

uint64_t Engine::length(uint32_t handle, uint32_t mode)
{
    MutexLock lock(mutex_);
    StreamRecord *rec = find(handle);
    if (!rec) return UINT64_MAX;
    if (mode != AUDIO_POS_BYTE) return with_code(AUDIO_ERROR_PARAMETER, UINT64_MAX);
    if (!rec->stream->length_known()) return with_code(AUDIO_ERROR_NOT_AVAILABLE, UINT64_MAX);
    return with_code(AUDIO_OK, rec->stream->length_frames() * 8);
}

uint64_t Engine::position(uint32_t handle, uint32_t mode)
{
    MutexLock lock(mutex_);
    StreamRecord *rec = find(handle);
    if (!rec) return UINT64_MAX;
    if (mode != AUDIO_POS_BYTE) return with_code(AUDIO_ERROR_PARAMETER, UINT64_MAX);
    return with_code(AUDIO_OK, rec->owner->mixer->position(*rec->stream) * 8);
}

bool Engine::set_position(uint32_t handle, uint64_t pos, uint32_t mode)
{
    MutexLock lock(mutex_);
    StreamRecord *rec = find(handle);
    if (!rec) return false;
    if (mode != AUDIO_POS_BYTE) return fail(AUDIO_ERROR_PARAMETER);
    Stream &s = *rec->stream;
    if (!s.options().seekable) return fail(AUDIO_ERROR_NOT_AVAILABLE);
    const uint64_t frame = pos / 8;
    if (s.length_known() && frame > s.length_frames()) return fail(AUDIO_ERROR_PARAMETER);
    if (!s.seek(frame, *rec->owner->mixer)) return fail(AUDIO_ERROR_UNKNOWN);
    rec->owner->output->revise();
    return ok();
}

bool Engine::valid(uint32_t handle)
{
    MutexLock lock(mutex_);
    return find(handle) ? ok() : false;
}

bool Engine::set_attribute(uint32_t handle, uint32_t attrib, float value)
{
    MutexLock lock(mutex_);
    StreamRecord *rec = find(handle);
    if (!rec) return false;
    if (attrib != AUDIO_ATTRIB_VOL || !std::isfinite(value)) return fail(AUDIO_ERROR_PARAMETER);
    if (!rec->stream->set_volume(std::max(value, 0.0f), command_frame(*rec))) return fail(AUDIO_ERROR_MEMORY);
    rec->owner->output->revise();
    return ok();
}

bool Engine::slide_attribute(uint32_t handle, uint32_t attrib, float value, uint32_t time_ms)
{
    MutexLock lock(mutex_);
    StreamRecord *rec = find(handle);
    if (!rec) return false;
    if (attrib != AUDIO_ATTRIB_VOL || !std::isfinite(value)) return fail(AUDIO_ERROR_PARAMETER);
    const uint64_t frames = uint64_t(time_ms) * kRate / 1000;
    if (!rec->stream->slide_volume(std::max(value, 0.0f), frames, command_frame(*rec)))
        return fail(AUDIO_ERROR_MEMORY);
    rec->owner->output->revise();
    return ok();
}

bool Engine::anchor_commands(uint32_t handle, uint64_t pos)
{
    MutexLock lock(mutex_);
    t_anchor_stream = 0;
    if (handle == 0) return ok();
    if (!find(handle)) return false;
    t_anchor_stream = handle;
    t_anchor_frame = pos / 8;
    return ok();
}

uint64_t Engine::command_frame(const StreamRecord &rec)
{
    Mixer &mixer = *rec.owner->mixer;
    if (t_anchor_stream != 0) {
        auto anchor = streams_.find(t_anchor_stream);
        // Frames count alike only within one device's mix.
        if (anchor != streams_.end() && anchor->second.owner == rec.owner)
            return mixer.frame_reaching(*anchor->second.stream, t_anchor_frame);
    }
    return mixer.next_frame();
}

uint32_t Engine::set_dsp(uint32_t handle, DspRoutine routine, void *user, int priority)
{
    MutexLock lock(mutex_);
    StreamRecord *rec = find(handle);
    if (!rec) return 0;
    if (!routine) return with_code(AUDIO_ERROR_PARAMETER, 0u);
    const uint32_t dsp = next_handle_++;
    const DspList *old = rec->stream->dsp();
    const DspEntry entry{dsp, routine, user, priority};
    auto *next = new DspList(old ? old->with(entry) : DspList{}.with(entry));
    const DspList *previous = rec->stream->publish_dsp(next);
    // A render that began before the swap may still be walking the old list.
    rec->owner->mixer->quiesce();
    delete previous;
    return with_code(AUDIO_OK, dsp);
}

bool Engine::remove_dsp(uint32_t handle, uint32_t dsp)
{
    MutexLock lock(mutex_);
    StreamRecord *rec = find(handle);
    if (!rec) return false;
    const DspList *old = rec->stream->dsp();
    if (!old || !old->contains(dsp)) return fail(AUDIO_ERROR_HANDLE);
    const DspList *previous = rec->stream->publish_dsp(new DspList(old->without(dsp)));
    // Once past the render in progress, the routine is never called again.
    rec->owner->mixer->quiesce();
    delete previous;
    return ok();
}

uint32_t Engine::set_sync(uint32_t handle, uint32_t type, SyncRoutine routine, void *user)
{
    MutexLock lock(mutex_);
    StreamRecord *rec = find(handle);
    if (!rec) return 0;
    if (!routine || (type != AUDIO_SYNC_META && type != AUDIO_SYNC_OGG_CHANGE)) return with_code(AUDIO_ERROR_PARAMETER, 0u);
    const uint32_t sync = next_handle_++;
    rec->syncs.push_back({sync, type, routine, user});
    return with_code(AUDIO_OK, sync);
}

const char *Engine::tags(uint32_t handle, uint32_t type)
{
    // The text stays valid until this thread asks for tags again.
    thread_local std::string copy;
    MutexLock lock(mutex_);
    StreamRecord *rec = find(handle);
    if (!rec) return nullptr;
    if (type != AUDIO_TAG_ICY && type != AUDIO_TAG_META) return with_code<const char *>(AUDIO_ERROR_NOT_AVAILABLE, nullptr);
    copy = rec->stream->tag(int(type));
    if (copy.empty()) return with_code<const char *>(AUDIO_ERROR_NOT_AVAILABLE, nullptr);
    return with_code(AUDIO_OK, copy.c_str());
}

const char *Engine::sync_tags(uint32_t handle, uint32_t type)
{
    const Event *e = running_event_;
    if (!e || e->stream != handle || (type != AUDIO_TAG_ICY && type != AUDIO_TAG_META))
        return with_code<const char *>(AUDIO_ERROR_NOT_AVAILABLE, nullptr);
    const std::string &text = type == AUDIO_TAG_META ? e->tags.metadata : e->tags.headers;
    if (text.empty()) return with_code<const char *>(AUDIO_ERROR_NOT_AVAILABLE, nullptr);
    return with_code(AUDIO_OK, text.c_str());
}

void Engine::post(uint32_t stream, uint32_t type, const StreamTags &tags)
{
    {
        MutexLock lock(events_mutex_);
        events_.push_back({stream, type, tags});
    }
    events_cv_.notify_one();
}

void Engine::kick_notifier()
{
    {
        MutexLock lock(events_mutex_);
        notifier_kicked_ = true;
    }
    events_cv_.notify_one();
}

// A card lost while nothing plays on it is found at the next start, which kicks the
// notifier: an idle player wakes for nothing.
bool Engine::worth_watching()
{
    for (auto &[h, rec] : streams_)
        if (rec.stream->playing()
            && (rec.stream->options().auto_free || (!rec.owner->lost && rec.owner->output->can_be_lost())))
            return true;
    return false;
}

void Engine::notifier_loop()
{
    bool watch = true;
    for (;;) {
        std::vector<Event> batch;
        {
            MutexLock lock(events_mutex_);
            // Ends and lost cards are only flagged by the output threads (they
            // may not signal or lock), so while any can matter this polls
            // every 50 ms; otherwise it sleeps until posted to or kicked.
            const auto ready = [this]() REQUIRES(events_mutex_) {
                return notifier_stop_ || notifier_kicked_ || !events_.empty();
            };
            if (watch)
                events_cv_.wait_for(lock.native(), std::chrono::milliseconds(50), ready);
            else
                events_cv_.wait(lock.native(), ready);
            if (notifier_stop_) return;
            notifier_kicked_ = false;
            batch.swap(events_);
        }
        std::vector<Call> calls;
        try {
            MutexLock lock(mutex_);
            for (const Event &e : batch)
                if (auto it = streams_.find(e.stream); it != streams_.end())
                    for (const Sync &s : it->second.syncs)
                        if (s.type == e.type) calls.push_back({s, &e});
            std::vector<int> gone;
            for (auto &[number, device] : devices_) {
                if (device.lost || !device.output->lost()) continue;
                // The card is gone: its streams stop here and never move elsewhere.
                device.lost = true;
                for (auto &[h, rec] : streams_)
                    if (rec.owner == &device) rec.stream->stop();
                gone.push_back(number);
            }
            // Its number opens the card afresh should it come back; the lost output
            // stays with the streams still holding it.
            for (int number : gone) orphan(devices_.find(number));
            std::vector<uint32_t> ended;
            for (auto &[h, rec] : streams_)
                if (rec.stream->take_end_notice() && rec.stream->options().auto_free) ended.push_back(h);
            for (uint32_t h : ended) release_stream(h);
            watch = worth_watching();
        } catch (const std::bad_alloc &) {
            continue; // out of memory: try again at the next wake-up
        }
        // Routines run unlocked so they may call back into the engine.
        for (const Call &c : calls) {
            running_event_ = c.event;
            c.sync.routine(c.sync.handle, c.event->stream, 0, c.sync.user);
            running_event_ = nullptr;
        }
    }
}

void Engine::stop_notifier()
{
    if (!notifier_.joinable()) return;
    {
        MutexLock lock(events_mutex_);
        notifier_stop_ = true;
    }
    events_cv_.notify_one();
    notifier_.join();
}

} // namespace ondelys::audio
