// CPU cost of the idle main loop over 10 s, next to the same window driven by
// QApplication::exec() and by the earlier loop that slept its 10 ms pause, all in one run.
// Usage: bench_idle_loop [seconds]
#include "app/settings.h"
#include "bench_home.h"
#include "library/database.h"
#include "toolkit/events.h"
#include "toolkit/periodic_work.h"
#include "ui/main_loop.h"
#include "ui/main_window.h"
#include "ui/startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

namespace {

double CpuSeconds() {
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Measure {
    double cpu = 0;
    double wall = 0;
    long turns = 0;
    Measure &operator+=(const Measure &m) {
        cpu += m.cpu;
        wall += m.wall;
        turns += m.turns;
        return *this;
    }
};

// Turns `turn` for `seconds`.
Measure Turning(double seconds, void (*turn)()) {
    QElapsedTimer wall;
    wall.start();
    double cpu0 = CpuSeconds();
    long turns = 0;
    while (wall.elapsed() < seconds * 1000) {
        turn();
        ++turns;
    }
    return {CpuSeconds() - cpu0, wall.elapsed() / 1000.0, turns};
}

Measure PollingLoop(double seconds) {
    return Turning(seconds, [] { RunOneTurn(); });
}

// The loop as it was: the same turn, with the pause spent asleep.
Measure SleepingLoop(double seconds) {
    return Turning(seconds, [] {
        tk::FetchEvent();
        tk::RunPeriodicWork();
        QThread::msleep(10);
        WriteSettings();
    });
}

Measure EventLoop(double seconds) {
    QElapsedTimer wall;
    wall.start();
    double cpu0 = CpuSeconds();
    // exit(), not quit(): quit() asks the windows to close, and ours refuse.
    QTimer::singleShot(int(seconds * 1000), qApp, [] { QCoreApplication::exit(0); });
    QApplication::exec();
    return {CpuSeconds() - cpu0, wall.elapsed() / 1000.0, 0};
}

}  // namespace

int main(int argc, char **argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    QTemporaryDir home;
    UseTemporaryHome(home);
    QApplication app(argc, argv);
    OpenLibraryDatabase();
    BuildMainWindow();
    AppendLateMenus();

    // The window's first paint and the first settings write are start-up, not idling.
    PollingLoop(0.5);
    // One-second slices taken in turn, so a load that comes and goes weighs on all three alike.
    Measure loop, sleeping, exec;
    for (int slice = 0; slice < int(seconds); ++slice) {
        loop += PollingLoop(1);
        sleeping += SleepingLoop(1);
        exec += EventLoop(1);
    }
    std::printf("platform %s, %.0f s each, in one-second slices\n", qPrintable(QGuiApplication::platformName()), seconds);
    std::printf("polling main loop : %.3f s CPU over %.2f s = %.2f %% of a core (%ld turns, %.1f µs CPU a turn)\n",
                loop.cpu, loop.wall, 100 * loop.cpu / loop.wall, loop.turns, 1e6 * loop.cpu / loop.turns);
    std::printf("sleeping main loop: %.3f s CPU over %.2f s = %.2f %% of a core (%ld turns)\n", sleeping.cpu,
                sleeping.wall, 100 * sleeping.cpu / sleeping.wall, sleeping.turns);
    std::printf("QApplication::exec: %.3f s CPU over %.2f s = %.2f %% of a core\n", exec.cpu, exec.wall,
                100 * exec.cpu / exec.wall);
    const double base = exec.cpu / exec.wall;
    std::printf("ratio to exec(): serving loop %.1fx, sleeping loop %.1fx\n", loop.cpu / loop.wall / base,
                sleeping.cpu / sleeping.wall / base);
    return 0;
}
