#include "toolkit/dialogs.h"
#include "toolkit/events.h"
#include "toolkit/periodic_work.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

int runs = 0;
void Count() { ++runs; }

// Closes the modal box that will be open `ms` from now, as a user would.
void CloseBoxAfter(int ms) {
    QTimer::singleShot(ms, [] {
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
}

// The decks' work goes on while a real box holds the loop, and stops with the box: the
// automix crossfades on time even when a box is left open near a track's end.
TEST(PeriodicWork, RunsEvery10MsWhileABoxIsOpenAndOnlyThen) {
    auto scripted = tk::InstallDialogs(nullptr);  // Qt's real boxes
    tk::SetPeriodicWork(Count);
    runs = 0;
    CloseBoxAfter(300);
    QElapsedTimer open;
    open.start();
    tk::MessageBox(QStringLiteral("Titre"), QStringLiteral("Texte"));
    const int during = runs;
    EXPECT_GE(during, int(open.elapsed() / 10 / 3)) << "in " << open.elapsed() << " ms";
    EXPECT_LE(during, int(open.elapsed() / 10 + 2));
    tk::ServeSystemEvents(100);
    EXPECT_EQ(runs, during) << "the main loop's own pause runs nothing of ours";
    tk::InstallDialogs(std::move(scripted));
    tk::SetPeriodicWork(nullptr);
}

// Work that opens a box itself is not started again from inside that box.
TEST(PeriodicWork, NeverReentersItself) {
    auto scripted = tk::InstallDialogs(nullptr);
    static int depth = 0, deepest = 0;
    tk::SetPeriodicWork([] {
        ++depth;
        deepest = std::max(deepest, depth);
        if (depth == 1) {
            CloseBoxAfter(100);
            tk::MessageBox(QStringLiteral("Erreur"), QStringLiteral("Fichier illisible"));
        }
        --depth;
    });
    tk::RunPeriodicWork();
    EXPECT_EQ(deepest, 1);
    tk::InstallDialogs(std::move(scripted));
    tk::SetPeriodicWork(nullptr);
}

// The pause serves Qt at once: a timer due in 2 ms fires inside a 10 ms pause, which lasts
// about its 10 ms.
TEST(ServeSystemEvents, ServesQtWhileItLasts) {
    QElapsedTimer fired;
    qint64 at = -1;
    fired.start();
    QTimer::singleShot(2, Qt::PreciseTimer, [&] { at = fired.elapsed(); });
    tk::ServeSystemEvents(10);
    const qint64 lasted = fired.elapsed();
    EXPECT_GE(at, 0);
    EXPECT_GE(lasted, 9);
}

}  // namespace
