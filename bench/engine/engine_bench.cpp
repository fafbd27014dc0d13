// Engine benchmarks, run through the C API as the player uses it:
//   1. CPU of playing an MP3 (60 s by default) on the capture backend, less the CPU of
//      the same wall time with the device open and nothing playing, against ffmpeg's
//      decode alone of as much sound: `ffmpeg -i X.mp3 -f f32le -ar 44100 -ac 2 -y
//      /dev/null` on a file ten times as long less the same command on a 1 s file, which
//      removes ffmpeg's own start-up (about 0.17 s, three times its decode of a minute;
//      a minute's file less a 1 s file left a difference smaller than the start-up's
//      own jitter on a loaded machine). Each ratio is taken within one run, the engine
//      first in odd runs and ffmpeg first in even ones; RUNS runs (default 5), each
//      printed with the load average at its start.
//   2. Time from BASS_ChannelPlay to the first sample handed to the output, 20 starts.
//   3. Memory per open stream.
// Usage: engine_bench [SECONDS [RUNS]]
//   ONDELYS_BENCH_SDL=1   part 2 only, on SDL (run it under scripts/test-env/pulse.sh run)
//   ONDELYS_BENCH_BUSY=1  part 2 with one busy process per core at nice 19
//   ONDELYS_BENCH_ENGINE=path/libondelys_audio.so  another build of the engine
#include "busy_cores.h"
#include "ondelys_audio.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Api {
#define F(name) decltype(&::name) name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name));
    // ONDELYS_BENCH_ENGINE: another build of the engine, to compare two in one session.
    void *lib = dlopen(std::getenv("ONDELYS_BENCH_ENGINE") ? std::getenv("ONDELYS_BENCH_ENGINE") : ENGINE_LIB, RTLD_NOW);
    F(BASS_Init) F(BASS_Free) F(BASS_StreamCreateFile) F(BASS_ChannelPlay) F(BASS_ChannelIsActive)
    F(BASS_StreamFree) F(BASS_ChannelSetDSP) F(BASS_ErrorGetCode)
#undef F
};

double cpu_seconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double thread_cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

long rss_kib()
{
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The 1-minute load average at the start of a run, printed beside its figures.
double load_average_1min()
{
    std::ifstream in("/proc/loadavg");
    double one = 0;
    in >> one;
    return one;
}

struct Spread {
    double min, median, max;
};

Spread spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

// CPU of one ffmpeg decode of `file`, the median of three.
std::optional<double> ffmpeg_cpu(const std::string &file)
{
    const std::string cmd = "ffmpeg -nostdin -v error -i '" + file + "' -f f32le -ar 44100 -ac 2 -y /dev/null";
    std::vector<double> runs;
    for (int i = 0; i < 3; ++i) {
        const double before = cpu_seconds(RUSAGE_CHILDREN);
        if (std::system(cmd.c_str()) != 0) return std::nullopt;
        runs.push_back(cpu_seconds(RUSAGE_CHILDREN) - before);
    }
    return spread(runs).median;
}

struct EngineRun {
    double play = 0;   // whole process, creation to end
    double idle = 0;   // whole process, same wall time, nothing playing
    double create = 0; // the creating thread inside BASS_StreamCreateFile
};

// The player polls its streams; this bench polls as slowly in both halves, so the
// polling cancels out and what is left is the engine's.
constexpr auto kPoll = 200ms;

EngineRun play_and_idle(Api &api, const std::string &file)
{
    EngineRun r;
    const double cpu0 = cpu_seconds(RUSAGE_SELF);
    const auto wall0 = clock_type::now();
    const double create0 = thread_cpu_seconds();
    const uint32_t s = api.BASS_StreamCreateFile(0, file.c_str(), 0, 0, AUDIO_SAMPLE_FLOAT);
    r.create = thread_cpu_seconds() - create0;
    api.BASS_ChannelPlay(s, 0);
    while (api.BASS_ChannelIsActive(s) != AUDIO_ACTIVE_STOPPED) std::this_thread::sleep_for(kPoll);
    api.BASS_StreamFree(s);
    r.play = cpu_seconds(RUSAGE_SELF) - cpu0;
    const auto wall = clock_type::now() - wall0;

    const double idle0 = cpu_seconds(RUSAGE_SELF);
    const auto until = clock_type::now() + wall;
    while (clock_type::now() < until) {
        (void)api.BASS_ChannelIsActive(0);
        std::this_thread::sleep_for(kPoll);
    }
    r.idle = cpu_seconds(RUSAGE_SELF) - idle0;
    return r;
}

std::atomic<int64_t> first_sample_ns{0};

void first_sample_probe(uint32_t, uint32_t, void *buffer, uint32_t length, void *)
{
    const float *s = static_cast<const float *>(buffer);
    if (first_sample_ns.load(std::memory_order_relaxed) != 0) return;
    for (uint32_t i = 0; i < length / 4; ++i)
        if (s[i] != 0.0f) {
            first_sample_ns = clock_type::now().time_since_epoch().count();
            return;
        }
}

// BASS_ChannelPlay to the first non-silent sample reaching the output, in ms.
std::vector<double> start_latencies(Api &api, const std::string &file)
{
    std::vector<double> latencies;
    for (int i = 0; i < 20; ++i) {
        const uint32_t s = api.BASS_StreamCreateFile(0, file.c_str(), 0, 0, AUDIO_SAMPLE_FLOAT);
        api.BASS_ChannelSetDSP(s, &first_sample_probe, nullptr, 0);
        first_sample_ns = 0;
        const auto t0 = clock_type::now();
        api.BASS_ChannelPlay(s, 0);
        while (first_sample_ns == 0 && clock_type::now() - t0 < 2s) std::this_thread::sleep_for(200us);
        latencies.push_back(double(first_sample_ns - t0.time_since_epoch().count()) / 1e6);
        api.BASS_StreamFree(s);
        std::this_thread::sleep_for(37ms); // land at varied points of the output's cycle
    }
    return latencies;
}

} // namespace

int main(int argc, char **argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    if (seconds < 2 || runs < 1) {
        std::fprintf(stderr, "usage: engine_bench [SECONDS >= 2 [RUNS >= 1]]\n");
        return 2;
    }
    const auto dir = std::filesystem::temp_directory_path() / ("ondelys-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string fixtures = (dir / "fx").string(), short_fixtures = (dir / "fx1").string();
    if (std::system((std::string(MAKE_FIXTURES) + " " + fixtures + " " + std::to_string(seconds)).c_str()) != 0
        || std::system((std::string(MAKE_FIXTURES) + " " + short_fixtures + " 1").c_str()) != 0)
        return 1;
    const std::string mp3 = fixtures + "/tone_mp3.mp3", short_mp3 = short_fixtures + "/tone_mp3.mp3";
    const bool sdl = std::getenv("ONDELYS_BENCH_SDL") != nullptr;
    // Made as the fixtures script makes its MP3, for ffmpeg alone.
    const int long_seconds = 10 * seconds;
    const std::string long_mp3 = (dir / "long.mp3").string();
    if (!sdl
        && std::system(("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:sample_rate=44100:duration="
                        + std::to_string(long_seconds) + " -ac 2 '" + long_mp3 + "'")
                           .c_str())
               != 0)
        return 1;
    const bool busy = std::getenv("ONDELYS_BENCH_BUSY") != nullptr;
    // SDL by name: where a PulseAudio server answers, the engine would choose that.
    setenv("ONDELYS_AUDIO_OUTPUT", sdl ? "sdl" : ("capture:" + dir.string()).c_str(), 1);

    Api api;
    if (!api.lib || !api.BASS_Init(0, 44100, 0, nullptr, nullptr)) {
        std::fprintf(stderr, "cannot start the engine (%d)\n", api.lib ? api.BASS_ErrorGetCode() : -1);
        return 1;
    }

    // FFmpeg's decoders build their tables once per process (about 9 ms here): a start-up
    // cost like ffmpeg's own, so it is paid before measuring.
    api.BASS_StreamFree(api.BASS_StreamCreateFile(0, short_mp3.c_str(), 0, 0, AUDIO_SAMPLE_FLOAT));

    // 1. Each run: the engine playing and idle, and ffmpeg's decode, in alternating order.
    if (!sdl) {
        std::vector<double> ratios, engine, decode, create;
        std::printf("run  first   engine: play - idle = net (create)   ffmpeg: (%d s - 1 s) * %d/%d = decode   ratio"
                    "   load (1 min)\n",
                    long_seconds, seconds, long_seconds - 1);
        for (int run = 0; run < runs; ++run) {
            // The engine first in odd runs, ffmpeg first in even ones: neither always runs cold.
            const bool engine_first = run % 2 == 0;
            const double load_avg = load_average_1min();
            EngineRun e;
            if (engine_first) e = play_and_idle(api, mp3);
            const auto full = ffmpeg_cpu(long_mp3), start_up = ffmpeg_cpu(short_mp3);
            if (!full || !start_up) return 1;
            if (!engine_first) e = play_and_idle(api, mp3);
            const double net = e.play - e.idle, dec = (*full - *start_up) * seconds / (long_seconds - 1);
            ratios.push_back(net / dec);
            engine.push_back(net);
            decode.push_back(dec);
            create.push_back(e.create);
            std::printf("%3d  %s  %.3f - %.3f = %.3f (%.3f)   (%.3f - %.3f) * ... = %.3f   %.2f   %.2f\n", run + 1,
                        engine_first ? "engine" : "ffmpeg", e.play, e.idle, net, e.create, *full, *start_up, dec,
                        net / dec, load_avg);
            std::fflush(stdout);
        }
        const Spread r = spread(ratios), n = spread(engine), d = spread(decode), c = spread(create);
        std::printf("engine playing - idle:   min %.3f median %.3f max %.3f s CPU\n", n.min, n.median, n.max);
        std::printf("  of which creation:     min %.3f median %.3f max %.3f s\n", c.min, c.median, c.max);
        std::printf("ffmpeg decode alone:     min %.3f median %.3f max %.3f s CPU\n", d.min, d.median, d.max);
        std::printf("ratio engine/ffmpeg:     min %.2f median %.2f max %.2f (target <= 1.2)\n", r.min, r.median, r.max);
    }

    // 2. Play to first sample, with every core busy if asked.
    {
        std::optional<BusyCores> load;
        if (busy) load.emplace();
        const Spread l = spread(start_latencies(api, mp3));
        std::printf("play -> first sample (%s%s): min %.2f median %.2f max %.2f ms over 20 (target < 50 ms)\n",
                    sdl ? "sdl" : "capture", busy ? ", cores busy" : "", l.min, l.median, l.max);
    }

    // 3. Memory of open (not playing) streams, once their rings have filled.
    const int n = 50;
    const long rss0 = rss_kib();
    std::vector<uint32_t> streams;
    for (int i = 0; i < n; ++i) streams.push_back(api.BASS_StreamCreateFile(0, mp3.c_str(), 0, 0, AUDIO_SAMPLE_FLOAT));
    std::this_thread::sleep_for(500ms);
    const long per_stream = (rss_kib() - rss0) / n;
    for (uint32_t s : streams) api.BASS_StreamFree(s);
    api.BASS_Free();
    std::filesystem::remove_all(dir);
    std::printf("memory per open stream:  %ld KiB\n", per_stream);
    return 0;
}
