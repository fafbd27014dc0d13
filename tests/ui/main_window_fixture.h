// The main window as start-up builds it, once per test program, with the library open
// in a private data folder.
#pragma once

#include "library/database.h"
#include "toolkit/controls.h"
#include "toolkit/events.h"
#include "toolkit/registry.h"
#include "toolkit/windows.h"
#include "ui/shell/ids.h"
#include "ui/shell/main_loop.h"
#include "ui/shell/main_window.h"
#include "ui/shell/run_player.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace test {

inline QWidget *Widget(int control) { return tk::detail::ControlWidget(control); }

// The first row of the list whose first column reads `text`, -1 when none.
inline int RowOf(int control, const QString &text) {
    const QByteArray wanted = text.toUtf8();
    return tk::ListFindRow(control, 0, [&](QByteArrayView t) { return t == wanted; });
}

inline void EnsureMainWindow() {
    static bool built = false;
    if (built)
        return;
    built = true;
    OpenLibraryDatabase();
    BuildMainWindow();
    AppendLateMenus();
    QWidget *window = tk::detail::FindWindow(ids::MainWindow);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// The next event other than the windows' periodic timers.
inline tk::Event NextEvent() {
    tk::Event e;
    do
        e = tk::FetchEvent();
    while (e.code == tk::EventTimer);
    return e;
}

// Drops whatever the window has queued so far.
inline void Drain() {
    while (tk::FetchEvent().code != tk::EventNone) {
    }
}

inline void Focus(int control) {
    QWidget *w = Widget(control);
    w->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(tk::FocusedControl(), control);
}

// Runs main-loop turns until nothing is left to handle.
inline void RunTurns() {
    for (int i = 0; i < 50 && RunOneTurn().code != tk::EventNone; ++i) {
    }
}

}  // namespace test
