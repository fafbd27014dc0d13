// Library list figures at 100,000 rows (ONDELYS_BENCH_ROWS): loading the list against the bare query on a connection
// of its own (in pairs, the order swapped each pair, a ratio per pair), one prefix-search
// keystroke, one letter typed in the list against reading every row, resident memory; and the migration of a first-layout library of 500,000 rows
// (ONDELYS_BENCH_MIGRATED_ROWS) to this version, against copying its table in the same run.
#include "bench_list_window.h"
#include "base/search_fold.h"
#include "library/database.h"
#include "library/list_functions.h"
#include "library/schema.h"
#include "library/statements.h"
#include "toolkit/controls.h"
#include "toolkit/windows.h"
#include "ui/shell/ids.h"
#include "ui/shell/keyboard_navigation.h"
#include "ui/library/library_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sqlite3.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

// ONDELYS_BENCH_ROWS sets it (500000 for the figures at scale).
const int kRows = qEnvironmentVariableIntValue("ONDELYS_BENCH_ROWS") > 0 ? qEnvironmentVariableIntValue("ONDELYS_BENCH_ROWS")
                                                                          : 100000;

void FreshLibrary() {
    CloseLibraryDatabase();
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(LibraryDatabasePath() + QLatin1String(suffix));
    OpenLibraryDatabase();
}

// The rows, written in one transaction to keep the set-up short.
void MakeBigLibrary() {
    FreshLibrary();
    sqlite3 *db = Connection(UpsertConnection);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO tracks (path,artist,title,album,duration,modified) VALUES (?,?,?,?,?,?)", -1, &insert, nullptr);
    for (int i = 0; i < kRows; ++i) {
        const QByteArray path = QStringLiteral("/musique/dossier %1/morceau %2.mp3").arg(i % 500).arg(i).toUtf8();
        const QByteArray artist = QStringLiteral("Artiste %1 é").arg((i * 7919) % 20000).toUtf8();
        const QByteArray title = QStringLiteral("Titre du morceau numéro %1").arg(i).toUtf8();
        const QByteArray album = QStringLiteral("Album %1").arg(i % 3000).toUtf8();
        sqlite3_bind_text(insert, 1, path.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, artist.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, title.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, album.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 5, (i % 12) * 60 + i % 60);
        sqlite3_bind_int64(insert, 6, i);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The process's page faults so far (every thread): a side that makes its own memory fresh
// pays for it, and either side may inherit what the other gave back.
long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double LoadAverage1Min() {
    std::ifstream in("/proc/loadavg");
    double one = 0;
    in >> one;
    return one;
}

// The floor the load is held to: what it cannot do without. As the load does, a fresh
// read-only connection on the library file (same flags, same busy time-out, its snapshot taken
// at once on the calling thread), then the list's own statement run on one worker thread while
// the caller waits, as RowPaths() waits for the load's worker; every row stepped and its five
// texts read, nothing kept, the connection closed by the worker.
double BareListQuerySeconds() {
    QElapsedTimer clock;
    clock.start();
    sqlite3 *db = nullptr;
    const QByteArray path = QFile::encodeName(LibraryDatabasePath());
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        std::abort();
    sqlite3_busy_timeout(db, 2000);
    // The statement's order names the French collation.
    if (!RegisterListFunctions(db))
        std::abort();
    if (sqlite3_exec(db, "BEGIN; SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
    int rows = 0;
    std::thread worker([db, &rows] {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, LibraryRowsQuery(QStringLiteral("artist")).sql, -1, &statement, nullptr);
        int64_t bytes = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int column = 0; column < 5; ++column) {
                benchmark::DoNotOptimize(sqlite3_column_text(statement, column));
                bytes += sqlite3_column_bytes(statement, column);
            }
            ++rows;
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
        benchmark::DoNotOptimize(bytes);
    });
    worker.join();
    // A query that stopped short would make a flattering floor.
    if (rows != kRows)
        std::abort();
    return clock.nsecsElapsed() / 1e9;
}

// Until the last row is in the list: reading the paths waits for the rest. The list is
// emptied first, off the clock, so that every load fills an empty list as start-up does.
double LoadLibraryListSeconds() {
    ClearLibraryView();
    QElapsedTimer clock;
    clock.start();
    LoadLibraryView(QStringLiteral("artist"));
    benchmark::DoNotOptimize(RowPaths().size());
    return clock.nsecsElapsed() / 1e9;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The list's load and the bare query in pairs, the order swapped from one pair to the next
// so that neither always runs first; the ratio is taken per pair and each pair is printed.
void LoadAgainstBareQuery(benchmark::State &state) {
    MakeBigLibrary();
    ClearLibraryView();
    const long before = ResidentKiB();
    const double loadAtStart = LoadAverage1Min();
    std::vector<double> ratios, bare, load;
    long bareFaults = 0, loadFaults = 0;
    const auto timeBare = [&] {
        const long faults = MinorFaults();
        bare.push_back(BareListQuerySeconds());
        bareFaults = MinorFaults() - faults;
    };
    for (auto _ : state) {
        const bool bareFirst = ratios.size() % 2 == 0;
        if (bareFirst)
            timeBare();
        const long faults = MinorFaults();
        load.push_back(LoadLibraryListSeconds());
        loadFaults = MinorFaults() - faults;
        if (!bareFirst)
            timeBare();
        ratios.push_back(load.back() / bare.back());
        std::fprintf(stderr, "pair %2zu  %s first  bare %6.1f ms (%5ld faults)  load %6.1f ms (%5ld faults)  ratio %.2f\n",
                     ratios.size(), bareFirst ? "bare" : "load", bare.back() * 1000, bareFaults, load.back() * 1000,
                     loadFaults, ratios.back());
    }
    const auto report = [&](const char *name, const std::vector<double> &v, double scale) {
        state.counters[std::string(name) + "_min"] = *std::min_element(v.begin(), v.end()) * scale;
        state.counters[std::string(name) + "_median"] = Median(v) * scale;
        state.counters[std::string(name) + "_max"] = *std::max_element(v.begin(), v.end()) * scale;
    };
    report("ratio", ratios, 1);
    report("bare_ms", bare, 1000);
    report("load_ms", load, 1000);
    state.counters["rows"] = double(RowPaths().size());
    state.counters["resident_MiB_added"] = double(ResidentKiB() - before) / 1024.0;
    state.counters["loadavg_start"] = loadAtStart;
    state.counters["loadavg_end"] = LoadAverage1Min();
}


void PrefixSearchKeystroke(benchmark::State &state) {
    MakeBigLibrary();
    LoadLibraryView(QStringLiteral("artist"));
    // An artist near the end of the list and one no row has: the whole walk.
    const QString last = tk::ListText(ids::LibraryList, kRows - 1, 0);
    const QString texts[] = {last.left(last.size() - 1), QStringLiteral("zzz")};
    int turn = 0;
    for (auto _ : state)
        PrefixSearch(texts[turn++ % 2]);
    state.counters["selected"] = tk::ListSelectedIndex(ids::LibraryList);
    state.counters["rows"] = tk::ListCount(ids::LibraryList);
    state.counters["loadavg_end"] = LoadAverage1Min();
}

// One letter typed in the list: the jump to the first row beginning with it, a letter no row
// begins with (the whole list searched) and one the first row does, in turn; against, in the
// same run, the reading of every row that found it before (the same fold, the same rows).
void FirstLetterKeystroke(benchmark::State &state) {
    MakeBigLibrary();
    LoadLibraryView(QStringLiteral("artist"));
    tk::FocusControl(ids::LibraryList);
    RowPaths();
    const char16_t letters[] = {u'z', u'a'};
    const double loadAtStart = LoadAverage1Min();
    std::vector<double> jump[2], scan[2];
    int turn = 0;
    for (auto _ : state) {
        const int which = turn++ % 2;
        const char16_t letter = letters[which];
        QElapsedTimer clock;
        clock.start();
        FirstLetterJump(letter);
        jump[which].push_back(clock.nsecsElapsed() / 1e6);
        state.PauseTiming();
        const std::u32string wanted = base::FoldForSearch(QStringView(&letter, 1));
        clock.restart();
        const int scanned = tk::ListFindRow(ids::LibraryList, 0,
                                            [&](QByteArrayView t) { return base::StartsWithFolded(t, wanted); });
        scan[which].push_back(clock.nsecsElapsed() / 1e6);
        benchmark::DoNotOptimize(scanned);
        // The jump must land where the reading of every row does.
        if (scanned != tk::ListFindFoldedPrefix(ids::LibraryList, wanted))
            state.SkipWithError("the jump and the scan disagree");
        state.ResumeTiming();
    }
    const double loadAtEnd = LoadAverage1Min();
    state.counters["rows"] = tk::ListCount(ids::LibraryList);
    for (int which = 0; which < 2; ++which) {
        const std::string letter(1, char(letters[which]));
        const double worst = *std::max_element(jump[which].begin(), jump[which].end());
        state.counters["jump_" + letter + "_ms_median"] = Median(jump[which]);
        state.counters["jump_" + letter + "_ms_max"] = worst;
        state.counters["scan_" + letter + "_ms_median"] = Median(scan[which]);
        std::fprintf(stderr, "letter %s at %d rows: jump %.3f ms (worst %.3f), reading every row %.3f ms, load %.2f-%.2f\n",
                     letter.c_str(), tk::ListCount(ids::LibraryList), Median(jump[which]), worst, Median(scan[which]),
                     loadAtStart, loadAtEnd);
    }
    state.counters["loadavg_start"] = loadAtStart;
    state.counters["loadavg_end"] = loadAtEnd;
}

// The word search's load at 100,000 rows: every row's three texts folded and searched for the
// words, the matching rows sorted and listed; one word that some rows hold, and one none does.
void WordSearchLoad(benchmark::State &state) {
    MakeBigLibrary();
    LoadLibraryView(QStringLiteral("artist"));
    RowPaths();
    const QString words[] = {QStringLiteral("numero 4242"), QStringLiteral("zzz")};
    int turn = 0;
    int found = 0;
    for (auto _ : state) {
        LoadWordSearchView(words[turn++ % 2]);
        found += RowPaths().size();
    }
    state.counters["found"] = found;
}

}  // namespace

// A library of the first layout (no version, lengths as "mm:ss") with `rows` rows, each in
// one playlist; made by SQL to keep the set-up short.
void MakeFirstLayout(const QString &file, int rows) {
    QFile::remove(file);
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    const QByteArray script = QStringLiteral(
        "PRAGMA journal_mode=WAL;"
        "CREATE TABLE tracks (path TEXT PRIMARY KEY,artist TEXT,title TEXT,album TEXT,duration TEXT,modified INTEGER);"
        "CREATE TABLE playlists (id INTEGER PRIMARY KEY AUTOINCREMENT,name TEXT UNIQUE);"
        "CREATE TABLE playlist_tracks (playlist_id INTEGER,track_path TEXT);"
        "INSERT INTO playlists(name) VALUES('A');"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i+1<%1)"
        " INSERT INTO tracks SELECT '/musique/dossier '||(i % 500)||'/morceau '||i||'.mp3','Artiste '||(i*7919 % 20000),"
        " 'Titre du morceau numéro '||i,'Album '||(i % 3000),substr('0'||(i % 12),-2)||':'||substr('0'||(i % 60),-2),i FROM n;"
        "INSERT INTO playlist_tracks SELECT 1,path FROM tracks;")
                                 .arg(rows)
                                 .toUtf8();
    sqlite3_exec(db, script.constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void MigrateFirstLayout(benchmark::State &state) {
    const int rows = qEnvironmentVariableIntValue("ONDELYS_BENCH_MIGRATED_ROWS") > 0
                         ? qEnvironmentVariableIntValue("ONDELYS_BENCH_MIGRATED_ROWS")
                         : 500000;
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("ancienne.db"));
    for (auto _ : state) {
        state.PauseTiming();
        MakeFirstLayout(file, rows);
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(file).constData(), &db);
        // The bare work it is set against: one copy of the tracks table, in a transaction.
        QElapsedTimer bare;
        bare.start();
        sqlite3_exec(db, "BEGIN; CREATE TABLE copy AS SELECT * FROM tracks; DROP TABLE copy; ROLLBACK", nullptr,
                     nullptr, nullptr);
        const double bareSeconds = bare.nsecsElapsed() * 1e-9;
        state.ResumeTiming();
        QElapsedTimer spent;
        spent.start();
        QString error;
        const SchemaResult result = PrepareLibrarySchema(db, &error);
        const double seconds = spent.nsecsElapsed() * 1e-9;
        state.PauseTiming();
        sqlite3_close(db);
        if (result != SchemaResult::Current)
            state.SkipWithError(error.toUtf8().constData());
        state.counters["rows"] = rows;
        state.counters["migration_s"] = seconds;
        state.counters["bare_copy_s"] = bareSeconds;
        std::fprintf(stderr, "migration of %d rows: %.2f s (a bare copy of the table: %.2f s)\n", rows, seconds,
                     bareSeconds);
        state.ResumeTiming();
    }
}

BENCHMARK(MigrateFirstLayout)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(LoadAgainstBareQuery)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(PrefixSearchKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(FirstLetterKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(WordSearchLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir work;
    qputenv("XDG_DATA_HOME", work.filePath(QStringLiteral("data")).toUtf8());
    QApplication app(argc, argv);
    OpenLibraryListWindow();
    return RunLibraryBenchmarks(argc, argv);
}
