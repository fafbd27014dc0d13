#include "toolkit/controls.h"
#include "toolkit/registry.h"
#include "toolkit/windows.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <algorithm>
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
        if (object == first) {
            EXPECT_TRUE(type != QAccessible::TextCaretMoved && type != QAccessible::TextSelectionChanged)
                << "the field left behind reported " << type;
        }
    }
    ASSERT_FALSE(aboutSecond.empty());
    EXPECT_EQ(aboutSecond.front(), QAccessible::Focus) << "first of " << aboutSecond.size() << " reports";
    tk::CloseWindow(40);
}

// Lists the program fills and selects in while the user is in another control (the stations
// beside the countries, the favourites behind a button) tell the screen reader nothing: a
// reported row there is taken as the focus, and the reader follows it away from the user.
TEST(ListFocus, OnlyTheFocusedListReportsTheRowsTheProgramSelects) {
    tk::OpenWindow(45, "Trois listes", 400, 300, tk::WindowCloseBox);
    tk::CreatePlainList(45, 46, {10, 10, 100, 200});
    tk::CreatePlainList(45, 47, {120, 10, 100, 200});
    tk::CreateListView(45, 48, {230, 10, 150, 200}, {{"Titre", 20}}, false);
    for (int list : {46, 47, 48})
        for (const char *row : {"Un", "Deux", "Trois"})
            tk::ListAddRow(list, {row});
    QWidget *window = tk::detail::FindWindow(45);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    tk::FocusControl(46);
    QApplication::processEvents();
    if (!QAccessible::isActive()) {
        if (qEnvironmentVariableIsSet("ONDELYS_REQUIRE_ACCESSIBILITY"))
            FAIL() << "the accessibility bus is not active";
        GTEST_SKIP() << "needs a desktop session with the accessibility bus";
    }

    announced.clear();
    QAccessible::installUpdateHandler(Record);
    for (int list : {47, 48}) {
        tk::ListSelect(list, 1);
        tk::ListClear(list);
        tk::ListAddRow(list, {"Quatre"});
        tk::ListSelect(list, 0);
    }
    tk::ListSelect(46, 2);
    QApplication::processEvents();
    QAccessible::installUpdateHandler(nullptr);

    const auto isRowReport = [](QAccessible::Event type) {
        return type == QAccessible::Focus || type == QAccessible::Selection || type == QAccessible::SelectionAdd ||
               type == QAccessible::SelectionRemove || type == QAccessible::ActiveDescendantChanged;
    };
    bool focusedReported = false;
    for (auto [object, type] : announced) {
        if (object == tk::detail::ControlWidget(46))
            focusedReported |= type == QAccessible::Focus;
        for (int list : {47, 48})
            EXPECT_FALSE(object == tk::detail::ControlWidget(list) && isRowReport(type))
                << "list " << list << " reported " << type;
    }
    EXPECT_TRUE(focusedReported);
    // Its row is reported once the focus comes to it.
    announced.clear();
    QAccessible::installUpdateHandler(Record);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
    QAccessible::installUpdateHandler(nullptr);
    ASSERT_EQ(tk::FocusedControl(), 47);
    EXPECT_NE(std::find(announced.begin(), announced.end(),
                        std::pair<QObject *, QAccessible::Event>(tk::detail::ControlWidget(47), QAccessible::Focus)),
              announced.end());
    tk::CloseWindow(45);
}

}  // namespace
