// Null sinks of a private PulseAudio (scripts/test-env/pulse.sh) for tests: sinks
// loaded and unloaded at run time, and parec recordings of their monitors.
#pragma once

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace engine_test {

// parec on the sink's monitor, float frames to its standard output as `actions` set it up;
// its pid, or -1.
inline pid_t spawn_parec(const std::string &sink, int latency_ms, const posix_spawn_file_actions_t *actions)
{
    const std::string device = "--device=" + sink + ".monitor";
    const std::string latency = "--latency-msec=" + std::to_string(latency_ms);
    const char *argv[] = {"parec", device.c_str(), "--format=float32le", "--rate=44100", "--channels=2",
                          latency.c_str(), nullptr};
    pid_t pid = -1;
    return posix_spawnp(&pid, "parec", actions, nullptr, const_cast<char **>(argv), environ) == 0 ? pid : -1;
}

// A parec recording of one sink's monitor, as float frames.
class Recorder {
public:
    // `latency_ms`: parec's buffer; a long one keeps a busy machine from losing frames.
    Recorder(const std::string &sink, const std::filesystem::path &file, int latency_ms = 20) : file_(file)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_ = spawn_parec(sink, latency_ms, &actions);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Recorder() { stop(); }

    void stop()
    {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    // Interleaved stereo floats recorded so far.
    std::vector<float> samples() const
    {
        std::vector<float> out;
        if (std::FILE *f = std::fopen(file_.c_str(), "rb")) {
            float buf[4096];
            std::size_t n;
            while ((n = std::fread(buf, sizeof(float), 4096, f)) > 0) out.insert(out.end(), buf, buf + n);
            std::fclose(f);
        }
        out.resize(out.size() / 2 * 2);
        return out;
    }

    // Frames whose left channel is within 0.01 of `level`.
    std::size_t frames_at(float level) const
    {
        const std::vector<float> s = samples();
        std::size_t count = 0;
        for (std::size_t i = 0; i < s.size(); i += 2) count += std::fabs(s[i] - level) < 0.01f;
        return count;
    }

private:
    std::filesystem::path file_;
    pid_t pid_ = -1;
};

// A sink's monitor read as it arrives, each read stamped with the steady clock, so the
// moment a frame was played is known to within parec's own few milliseconds.
class StampedRecorder {
public:
    using Clock = std::chrono::steady_clock;

    explicit StampedRecorder(const std::string &sink, int latency_ms = 5)
    {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        pid_ = spawn_parec(sink, latency_ms, &actions);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        fd_ = fds[0];
        reader_ = std::thread([this] { read_all(); });
    }
    ~StampedRecorder() { stop(); }

    void stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (reader_.joinable()) reader_.join();
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

    std::size_t frames() const
    {
        std::lock_guard lock(mutex_);
        return samples_.size() / 2;
    }

    // Interleaved stereo floats received so far.
    std::vector<float> samples() const
    {
        std::lock_guard lock(mutex_);
        return samples_;
    }

    // The first frame from `from` whose left channel is within 0.01 of `level` (or, with
    // `away`, is not), if one came.
    std::optional<std::size_t> first_frame(float level, std::size_t from, bool away = false) const
    {
        std::lock_guard lock(mutex_);
        for (std::size_t f = from; f < samples_.size() / 2; ++f)
            if ((std::fabs(samples_[2 * f] - level) < 0.01f) != away) return f;
        return std::nullopt;
    }

    // When frame `frame` was played: the arrival of the read that brought it, less the
    // frames that came after it in that read.
    Clock::time_point played_at(std::size_t frame) const
    {
        std::lock_guard lock(mutex_);
        auto read = std::upper_bound(reads_.begin(), reads_.end(), frame,
                                     [](std::size_t f, const Read &r) { return f < r.end; });
        if (read == reads_.end()) return Clock::time_point::max();
        return read->at - std::chrono::microseconds((read->end - frame) * 1000000 / 44100);
    }

private:
    struct Read {
        std::size_t end; // frames received once it arrived
        Clock::time_point at;
    };

    void read_all()
    {
        std::vector<char> pending;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fd_, buf, sizeof buf)) > 0) {
            const auto at = Clock::now();
            pending.insert(pending.end(), buf, buf + n);
            const std::size_t whole = pending.size() / 8 * 8;
            std::lock_guard lock(mutex_);
            const std::size_t old = samples_.size();
            samples_.resize(old + whole / 4);
            std::memcpy(samples_.data() + old, pending.data(), whole);
            pending.erase(pending.begin(), pending.begin() + long(whole));
            reads_.push_back({samples_.size() / 2, at});
        }
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    std::thread reader_;
    mutable std::mutex mutex_; // guards the two below: the reader thread appends
    std::vector<float> samples_;
    std::vector<Read> reads_;
};

inline int shell(const std::string &cmd) { return std::system(cmd.c_str()); }

// Adds a null sink at run time; returns its module number ("" on failure).
inline std::string load_sink(const std::string &name, const std::string &description)
{
    std::string out;
    // Quoted for the module's arguments: `description` may carry more properties after it.
    const std::string cmd = "pactl load-module module-null-sink sink_name=" + name + " \"sink_properties='device.description="
                            + description + "'\"";
    if (FILE *p = popen(cmd.c_str(), "r")) {
        char buf[64] = {};
        if (std::fgets(buf, sizeof buf, p)) out = buf;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// A null sink loaded at run time with its silent keep-alive stream (an idle null
// sink holds a new stream back for up to 2 s), unloaded on destruction.
class RuntimeSink {
public:
    RuntimeSink(const std::string &name, const std::string &description) : name_(name)
    {
        load(description);
    }
    ~RuntimeSink() { unload(); }

    bool loaded() const { return !module_.empty(); }

    void load(const std::string &description)
    {
        module_ = load_sink(name_, description);
        if (module_.empty()) return;
        const std::string device = "--device=" + name_;
        const char *argv[] = {"pacat", "--playback", device.c_str(), "--latency-msec=20", "--format=s16le",
                              "--rate=44100", "--channels=2", "/dev/zero", nullptr};
        posix_spawnp(&keepalive_, "pacat", nullptr, nullptr, const_cast<char **>(argv), environ);
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    }

    bool unload()
    {
        unload_keepalive();
        if (module_.empty()) return true;
        const bool ok = shell("pactl unload-module " + module_) == 0;
        module_.clear();
        return ok;
    }

    // The server restarted without it: its module's number may be another's now.
    void forget()
    {
        unload_keepalive();
        module_.clear();
    }

private:
    void unload_keepalive()
    {
        if (keepalive_ > 0) {
            kill(keepalive_, SIGTERM);
            waitpid(keepalive_, nullptr, 0);
            keepalive_ = -1;
        }
    }

    std::string name_, module_;
    pid_t keepalive_ = -1;
};

} // namespace engine_test
