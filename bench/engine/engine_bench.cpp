// Engine benchmarks, run through the C API as the player uses it:
//   1. CPU time to play an MP3 (60 s by default) on the capture backend,
//      against `ffmpeg -i same.mp3 -f f32le -ar 44100 -ac 2 -y /dev/null`,
//      and the same time with the device open and nothing playing (the
//      fixed cost of an output that wakes every block);
//   2. time from BASS_ChannelPlay to the first sample handed to the output;
//   3. memory per open stream.
// Usage: engine_bench [SECONDS]   (set ONDELYS_BENCH_SDL=1 to measure the
// latency on the SDL backend instead, e.g. under scripts/test-env/pulse.sh run)
#include "ondelys_audio.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

struct Api {
#define F(name) decltype(&::name) name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name));
    void *lib = dlopen(ENGINE_LIB, RTLD_NOW);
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

long rss_kib()
{
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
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

} // namespace

int main(int argc, char **argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const auto dir = std::filesystem::temp_directory_path() / ("ondelys-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string fixtures = (dir / "fx").string();
    if (std::system((std::string(MAKE_FIXTURES) + " " + fixtures + " " + std::to_string(seconds)).c_str()) != 0) return 1;
    const std::string mp3 = fixtures + "/tone_mp3.mp3";
    const bool sdl = std::getenv("ONDELYS_BENCH_SDL") != nullptr;
    if (!sdl) setenv("ONDELYS_AUDIO_OUTPUT", ("capture:" + dir.string()).c_str(), 1);

    // 1. ffmpeg decoding alone, then the engine playing the same file.
    const double child0 = cpu_seconds(RUSAGE_CHILDREN);
    const std::string cmd = "ffmpeg -nostdin -v error -i '" + mp3 + "' -f f32le -ar 44100 -ac 2 -y /dev/null";
    if (std::system(cmd.c_str()) != 0) return 1;
    const double ffmpeg_cpu = cpu_seconds(RUSAGE_CHILDREN) - child0;

    Api api;
    if (!api.lib || !api.BASS_Init(0, 44100, 0, nullptr, nullptr)) {
        std::fprintf(stderr, "cannot start the engine (%d)\n", api.lib ? api.BASS_ErrorGetCode() : -1);
        return 1;
    }
    double play_cpu = 0, play_wall = 0, idle_cpu = 0;
    if (!sdl) {
        const double cpu0 = cpu_seconds(RUSAGE_SELF);
        const auto wall0 = clock_type::now();
        const uint32_t s = api.BASS_StreamCreateFile(0, mp3.c_str(), 0, 0, AUDIO_SAMPLE_FLOAT);
        api.BASS_ChannelPlay(s, 0);
        // Polled slowly: the player's own polling is not the engine's cost.
        while (api.BASS_ChannelIsActive(s) != AUDIO_ACTIVE_STOPPED) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        play_cpu = cpu_seconds(RUSAGE_SELF) - cpu0;
        play_wall = std::chrono::duration<double>(clock_type::now() - wall0).count();
        api.BASS_StreamFree(s);
        const double idle0 = cpu_seconds(RUSAGE_SELF);
        std::this_thread::sleep_for(std::chrono::milliseconds(int(play_wall * 1000)));
        idle_cpu = cpu_seconds(RUSAGE_SELF) - idle0;
    }

    // 2. BASS_ChannelPlay to the first non-silent sample reaching the output.
    std::vector<double> latencies;
    for (int i = 0; i < 20; ++i) {
        const uint32_t s = api.BASS_StreamCreateFile(0, mp3.c_str(), 0, 0, AUDIO_SAMPLE_FLOAT);
        api.BASS_ChannelSetDSP(s, &first_sample_probe, nullptr, 0);
        first_sample_ns = 0;
        const auto t0 = clock_type::now();
        api.BASS_ChannelPlay(s, 0);
        while (first_sample_ns == 0 && clock_type::now() - t0 < std::chrono::seconds(2)) std::this_thread::sleep_for(std::chrono::microseconds(200));
        latencies.push_back(double(first_sample_ns - t0.time_since_epoch().count()) / 1e6);
        api.BASS_StreamFree(s);
        std::this_thread::sleep_for(std::chrono::milliseconds(37)); // land at varied points of the output's cycle
    }
    std::sort(latencies.begin(), latencies.end());

    // 3. Memory of open (not playing) streams, once their rings have filled.
    const int n = 50;
    const long rss0 = rss_kib();
    std::vector<uint32_t> streams;
    for (int i = 0; i < n; ++i) streams.push_back(api.BASS_StreamCreateFile(0, mp3.c_str(), 0, 0, AUDIO_SAMPLE_FLOAT));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long per_stream = (rss_kib() - rss0) / n;
    for (uint32_t s : streams) api.BASS_StreamFree(s);
    api.BASS_Free();
    std::filesystem::remove_all(dir);

    if (!sdl) {
        std::printf("play %d s MP3 (capture): cpu %.3f s over %.1f s wall (%.2f %% of a core)\n", seconds, play_cpu, play_wall, 100 * play_cpu / play_wall);
        std::printf("ffmpeg decode alone:      cpu %.3f s\n", ffmpeg_cpu);
        std::printf("ratio engine/ffmpeg:      %.2f (target <= 1.5)\n", play_cpu / ffmpeg_cpu);
        std::printf("same time, nothing playing: cpu %.3f s; playing minus idle / ffmpeg: %.2f\n", idle_cpu,
                    (play_cpu - idle_cpu) / ffmpeg_cpu);
    }
    std::printf("play -> first sample (%s): median %.2f ms, max %.2f ms over %zu (target < 50 ms)\n", sdl ? "sdl" : "capture",
                latencies[latencies.size() / 2], latencies.back(), latencies.size());
    std::printf("memory per open stream:   %ld KiB\n", per_stream);
    return 0;
}
