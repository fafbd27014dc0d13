// Start-up with a large library, beside the same start-up with an empty one, in one run:
// from the main window's Show to the first main-loop turn and to the last listed row, the
// longest turn's work while the rows arrive (the interface thread's processor time: a key
// waits at most that long), and resident memory once every row is listed.
// Usage: bench_startup [ROWS] [RUNS]   (defaults 100000 and 5; each start is a process of its own)
#include "bench_home.h"
#include "library/database.h"
#include "toolkit/events.h"
#include "toolkit/registry.h"
#include "ui/shell/ids.h"
#include "ui/shell/main_loop.h"
#include "ui/shell/main_window.h"
#include "ui/shell/run_player.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sqlite3.h>
#include <unistd.h>
#include <vector>

namespace {

long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Rows like a real library's: paths of about 60 bytes, accented artists.
bool MakeLibrary(int rows) {
    OpenLibraryDatabase();
    const QByteArray fill =
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                       "INSERT INTO tracks SELECT '/home/musique/dossier ' || (i % 500) || '/morceau ' || i || '.mp3', "
                       "'Artiste ' || ((i * 7919) % 20000) || ' é', 'Titre du morceau numéro ' || i, "
                       "'Album ' || (i % 3000), printf('%02d:%02d', i % 12, i % 60), i FROM n")
            .arg(rows - 1)
            .toUtf8();
    const bool ok = rows == 0 || sqlite3_exec(Connection(UpsertConnection), fill.constData(), nullptr, nullptr,
                                              nullptr) == SQLITE_OK;
    CloseLibraryDatabase();
    return ok;
}

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

class ShowWatch : public QObject {
public:
    QElapsedTimer sinceShown;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show && !sinceShown.isValid() && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow())
            sinceShown.start();
        return false;
    }
};

int Child(int argc, char **argv, int rows) {
    QTemporaryDir home;
    UseTemporaryHome(home);
    QApplication app(argc, argv);
    tk::LimitWaitForEvents(250);  // the benchmark turns the loop for set times
    if (!MakeLibrary(rows))
        return 1;
    OpenLibraryDatabase();
    ShowWatch watch;
    app.installEventFilter(&watch);
    BuildMainWindow();
    AppendLateMenus();
    auto *view = qobject_cast<QAbstractItemView *>(tk::detail::ControlWidget(ids::LibraryList));
    const double firstTurn = watch.sinceShown.nsecsElapsed() / 1e6;
    double longestTurn = 0, allMs = -1;
    while (allMs < 0) {
        // The thread's own time: an idle turn's wait for an event ends at the first key.
        const double before = ThreadCpuMs();
        RunOneTurn();
        longestTurn = std::max(longestTurn, ThreadCpuMs() - before);
        if (view->model()->rowCount() == rows)
            allMs = watch.sinceShown.nsecsElapsed() / 1e6;
        if (watch.sinceShown.elapsed() > 30000)
            return 1;
    }
    for (int turn = 0; turn < 20; ++turn)
        RunOneTurn();
    std::printf("%.1f %.1f %.1f %ld\n", firstTurn, allMs, longestTurn, ResidentKiB());
    std::fflush(stdout);
    std::_Exit(0);  // the window would refuse to close
}

struct Run {
    double firstTurn, allRows, longestTurn, residentMiB;
};

bool Start(const char *self, int rows, Run *run) {
    QProcess child;
    child.start(QString::fromLocal8Bit(self), {QStringLiteral("--child"), QString::number(rows)});
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        return false;
    long resident = 0;
    return std::sscanf(child.readAllStandardOutput().constData(), "%lf %lf %lf %ld", &run->firstTurn,
                       &run->allRows, &run->longestTurn, &resident) == 4 &&
           (run->residentMiB = resident / 1024.0, true);
}

void Print(const char *what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("%-44s min %8.1f  median %8.1f  max %8.1f\n", what, values.front(), values[values.size() / 2],
                values.back());
}

}  // namespace

int main(int argc, char **argv) {
    if (argc > 2 && QByteArray(argv[1]) == "--child")
        return Child(argc, argv, std::atoi(argv[2]));
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    std::vector<double> emptyTurn, bigTurn, lateTurn, allRows, longestTurn, memory;
    for (int i = 0; i < runs; ++i) {
        Run empty{}, big{};
        if (!Start(argv[0], 0, &empty) || !Start(argv[0], rows, &big)) {
            std::fprintf(stderr, "a start failed\n");
            return 1;
        }
        emptyTurn.push_back(empty.firstTurn);
        bigTurn.push_back(big.firstTurn);
        lateTurn.push_back(big.firstTurn - empty.firstTurn);
        allRows.push_back(big.allRows);
        longestTurn.push_back(big.longestTurn);
        memory.push_back(big.residentMiB - empty.residentMiB);
    }
    std::printf("%d rows against an empty library, %d runs each, in turn (ms; MiB)\n", rows, runs);
    Print("shown -> first turn, empty library", emptyTurn);
    Print("shown -> first turn, large library", bigTurn);
    Print("first turn later than empty, same run", lateTurn);
    Print("shown -> every row listed", allRows);
    Print("longest turn's work while the rows arrive", longestTurn);
    Print("resident memory added by the rows (MiB)", memory);
    return 0;
}
