#include "toolkit/controls.h"
#include "toolkit/registry.h"
#include "toolkit/windows.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

std::vector<std::pair<QObject *, QAccessible::Event>> announced;

void Record(QAccessibleEvent *event) { announced.emplace_back(event->object(), event->type()); }

// Tab from one line edit to another: the last word a screen reader gets about the
// field it lands in is its focus, not its caret.
TEST(LineEditFocus, TabBetweenLineEditsEndsWithAFocusAnnouncement) {
    tk::OpenWindow(40, "Deux champs", 300, 100, tk::WindowCloseBox);
    tk::CreateTextField(40, 41, "un", {10, 10, 100, 25}, false);
    tk::CreateTextField(40, 42, "deux", {10, 50, 100, 25}, false);
    QWidget *window = tk::detail::FindWindow(40);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    tk::FocusControl(41);
    QApplication::processEvents();

    if (!QAccessible::isActive())
        GTEST_SKIP() << "needs a desktop session with the accessibility bus";
    QAccessible::installUpdateHandler(Record);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
    QAccessible::installUpdateHandler(nullptr);

    QWidget *second = tk::detail::ControlWidget(42);
    ASSERT_EQ(QApplication::focusWidget(), second);
    std::vector<QAccessible::Event> aboutSecond;
    for (auto [object, type] : announced)
        if (object == second)
            aboutSecond.push_back(type);
    ASSERT_FALSE(aboutSecond.empty());
    EXPECT_EQ(aboutSecond.back(), QAccessible::Focus);
    tk::CloseWindow(40);
}

}  // namespace
