// What the three effects cost while the main player plays: the process's CPU time playing one MP3
// to its end on the capture backend through the C API, with the rotation, echo and flanger
// routines attached as the switches attach them, against the same file played without them,
// alternated within one run. Then each routine alone, in ns a frame, on 4096-frame blocks.
// Usage: effects_bench [SECONDS] [RUNS]   (defaults 30 and 5)
#include "audio/effect_routines.h"
#include "engine_api.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using engine_test::EngineApi;

double cpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Process CPU (every engine thread) from creating the stream to its end.
double PlayToEnd(const EngineApi &api, const std::string &file, bool effects) {
    const double cpu0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const uint32_t s = api.BASS_StreamCreateFile(0, file.c_str(), 0, 0, AUDIO_SAMPLE_FLOAT);
    if (effects) {
        // As switching each on does, in the order a user would.
        mainEffects().echo.Restart();
        mainEffects().flanger.Restart();
        api.BASS_ChannelSetDSP(s, RotationEffect, nullptr, 2);
        api.BASS_ChannelSetDSP(s, EchoEffect, nullptr, 1);
        api.BASS_ChannelSetDSP(s, FlangerEffect, nullptr, 0);
    }
    api.BASS_ChannelPlay(s, 0);
    // Polled slowly: the player's own polling is not what is measured.
    while (api.BASS_ChannelIsActive(s) != AUDIO_ACTIVE_STOPPED)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    api.BASS_StreamFree(s);
    return cpu;
}

struct Spread {
    double min, median, max;
};

Spread SpreadOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

// One routine alone on this thread: thread CPU per frame over `seconds` of audio in engine-sized blocks.
template <typename Routine>
double NsPerFrame(Routine routine, int seconds) {
    constexpr uint32_t kBlock = 4096;
    std::vector<float> block(kBlock * 2);
    for (uint32_t i = 0; i < kBlock; ++i)
        block[2 * i] = block[2 * i + 1] = float(0.5 * std::sin(i * 0.0627));
    const long blocks = long(seconds) * 44100 / kBlock;
    const double cpu0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (long b = 0; b < blocks; ++b)
        routine(0, 0, block.data(), kBlock * 8, nullptr);
    return (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0) * 1e9 / double(blocks * kBlock);
}

}  // namespace

int main(int argc, char **argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    const int runs = argc > 2 ? std::max(std::atoi(argv[2]), 1) : 5;
    const auto dir = std::filesystem::temp_directory_path() / ("ondelys-effects-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string fixtures = (dir / "fx").string();
    if (std::system((std::string(MAKE_FIXTURES) + " " + fixtures + " " + std::to_string(seconds)).c_str()) != 0)
        return 1;
    const std::string mp3 = fixtures + "/tone_mp3.mp3";
    setenv("ONDELYS_AUDIO_OUTPUT", ("capture:" + dir.string()).c_str(), 1);

    // A rotation bar moved to 60, the echo at its start level; the flanger as switched on.
    mainEffects().rotation.speed = 60 / 100000.0f;
    mainEffects().echo.level = 0.5f;

    const EngineApi &api = EngineApi::get();
    if (!api.BASS_Init(0, 44100, 0, nullptr, nullptr)) {
        std::fprintf(stderr, "cannot start the engine (%d)\n", api.BASS_ErrorGetCode());
        return 1;
    }
    std::vector<double> bare, withEffects, ratios;
    for (int r = 0; r < runs; ++r) {
        bare.push_back(PlayToEnd(api, mp3, false));
        withEffects.push_back(PlayToEnd(api, mp3, true));
        ratios.push_back(withEffects.back() / bare.back());
        std::printf("run %d: without %.3f s CPU, with %.3f s, ratio %.3f\n", r + 1, bare.back(), withEffects.back(),
                    ratios.back());
    }
    api.BASS_Free();
    std::filesystem::remove_all(dir);

    const Spread b = SpreadOf(bare), w = SpreadOf(withEffects), q = SpreadOf(ratios);
    std::printf("play %d s MP3 (capture), %d runs each, process CPU min/median/max:\n", seconds, runs);
    std::printf("  without effects: %.3f / %.3f / %.3f s\n", b.min, b.median, b.max);
    std::printf("  with the three:  %.3f / %.3f / %.3f s\n", w.min, w.median, w.max);
    std::printf("  ratio with/without (per pair): %.3f / %.3f / %.3f (target <= 1.3)\n", q.min, q.median, q.max);

    struct Named {
        const char *name;
        DspRoutine routine;
    };
    for (const Named &n : {Named{"rotation", RotationEffect}, Named{"echo", EchoEffect}, Named{"flanger", FlangerEffect}}) {
        std::vector<double> ns;
        for (int r = 0; r < runs; ++r)
            ns.push_back(NsPerFrame(n.routine, seconds));
        const Spread s = SpreadOf(ns);
        std::printf("  %-8s alone: %.2f / %.2f / %.2f ns a frame\n", n.name, s.min, s.median, s.max);
    }
    return 0;
}
