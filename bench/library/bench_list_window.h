// The library benchmarks' window: the main window's library list alone, offscreen.
#pragma once

#include "library/database.h"
#include "toolkit/controls.h"
#include "toolkit/windows.h"
#include "ui/shell/ids.h"

#include <benchmark/benchmark.h>

inline void OpenLibraryListWindow() {
    tk::OpenWindow(ids::MainWindow, QStringLiteral("Ondelys"), 800, 600, tk::WindowCentered);
    tk::CreateListView(ids::MainWindow, ids::LibraryList, {10, 10, 780, 580},
                       {{QStringLiteral("Artiste"), 200}, {QStringLiteral("Titre"), 200},
                        {QStringLiteral("Album"), 200}, {QStringLiteral("Durée"), 80}},
                       true);
}

// The benchmarks the command line chose, then the library closed.
inline int RunLibraryBenchmarks(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CloseLibraryDatabase();
    return 0;
}
