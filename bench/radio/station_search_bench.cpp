// From the last key of a name to its results in the station search's state, against the
// loopback copy of the public directory (a fast server): the pause the keys must leave, the
// request on its thread, the answer parsed, taken on the next turn. The turns are polled every
// 10 ms, as the main loop's pace. Prints each run, then min / median / max.
#include "radio/search_servers.h"
#include "radio/station_search.h"

#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace std::chrono;

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QProcess server;
    server.start("python3", {STATION_SEARCH_SERVER, "normal", "9", "120"});
    int port = 0;
    if (!server.waitForReadyRead(10000) || std::sscanf(server.readLine().constData(), "PORT %d", &port) != 1) {
        std::fprintf(stderr, "no loopback directory\n");
        return 1;
    }
    qputenv("ONDELYS_STATION_SEARCH_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(port));
    const char *names[] = {"jazz", "station 1", "fip", "station 2", "radio", "station 3"};
    std::vector<double> times;
    for (int run = 0; run < 30; ++run) {
        SetStationQuery({QString::fromLatin1(names[run % 6]), {}, {}, {}});
        const uint32_t before = stationSearch().results.count();
        const auto start = steady_clock::now();
        while (stationSearch().results.count() == before && steady_clock::now() - start < 5s) {
            AdvanceStationSearch();
            std::this_thread::sleep_for(10ms);
        }
        const double ms = duration<double, std::milli>(steady_clock::now() - start).count();
        times.push_back(ms);
        std::printf("run %2d  %-10s %3zu stations  %.1f ms\n", run + 1, names[run % 6],
                    stationSearch().results.value().size(), ms);
        // The facets too have come before the next run.
        while (StationSearchNeedsTurns()) {
            AdvanceStationSearch();
            std::this_thread::sleep_for(10ms);
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("last key to results: min %.1f / median %.1f / max %.1f ms (the keys' pause is 150 ms)\n",
                times.front(), times[times.size() / 2], times.back());
    server.kill();
    server.waitForFinished();
    return 0;
}
