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

// Tab from one line edit to another: a screen reader must hear of the field Tab lands in
// first through its focus (a caret or selection report before it makes the reader take the
// field as already focused and stay silent), and nothing more of the field it left.
TEST(LineEditFocus, TabToAnotherLineEditReportsItsFocusFirst) {
    tk::OpenWindow(40, "Deux champs", 300, 100, tk::WindowCloseBox);
    tk::CreateTextField(40, 41, "Dupont", {10, 10, 100, 25}, false);
    tk::CreateTextField(40, 42, "Lyon", {10, 50, 100, 25}, false);
    tk::SetControlText(42, "Lyon 2");
    QWidget *window = tk::detail::FindWindow(40);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    tk::FocusControl(41);
    QApplication::processEvents();
    if (!QAccessible::isActive()) {
        if (qEnvironmentVariableIsSet("ONDELYS_REQUIRE_ACCESSIBILITY"))
            FAIL() << "the accessibility bus is not active";
        GTEST_SKIP() << "needs a desktop session with the accessibility bus";
    }

    QAccessible::installUpdateHandler(Record);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
    QAccessible::installUpdateHandler(nullptr);

    QWidget *first = tk::detail::ControlWidget(41);
    QWidget *second = tk::detail::ControlWidget(42);
    ASSERT_EQ(QApplication::focusWidget(), second);
    std::vector<QAccessible::Event> aboutSecond;
    for (auto [object, type] : announced) {
        if (object == second)
            aboutSecond.push_back(type);
        if (object == first)
            EXPECT_TRUE(type != QAccessible::TextCaretMoved && type != QAccessible::TextSelectionChanged)
                << "the field left behind reported " << type;
    }
    ASSERT_FALSE(aboutSecond.empty());
    EXPECT_EQ(aboutSecond.front(), QAccessible::Focus) << "first of " << aboutSecond.size() << " reports";
    tk::CloseWindow(40);
}

}  // namespace
