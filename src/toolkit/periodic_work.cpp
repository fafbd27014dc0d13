#include "periodic_work.h"

#include <QTimer>

namespace tk {
namespace {

// UI thread only: the work runs from the loop's timers and holds.
void (*periodicWork)() = nullptr;
bool running = false;
int holdDepth = 0;

QTimer &HoldTimer() {
    static QTimer *timer = [] {  // UI thread only
        auto *t = new QTimer;
        t->setTimerType(Qt::PreciseTimer);
        t->setInterval(10);
        QObject::connect(t, &QTimer::timeout, t, RunPeriodicWork);
        return t;
    }();
    return *timer;
}

}  // namespace

void SetPeriodicWork(void (*work)()) { periodicWork = work; }

void RunPeriodicWork() {
    if (!periodicWork || running)
        return;
    running = true;
    periodicWork();
    running = false;
}

HoldScope::HoldScope() {
    if (holdDepth++ == 0)
        HoldTimer().start();
}

HoldScope::~HoldScope() {
    if (--holdDepth == 0)
        HoldTimer().stop();
}

}  // namespace tk
