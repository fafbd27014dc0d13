#include "toolkit/announce.h"
#include "toolkit/registry.h"
#include "toolkit/windows.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

std::vector<QPointer<QObject>> shown;

void RecordShown(QAccessibleEvent *event) {
    if (event->type() == QAccessible::ObjectShow && event->accessibleInterface() &&
        event->accessibleInterface()->role() == QAccessible::Notification)
        shown.push_back(event->object());
}

// A screen reader asks for a news' text when it comes to the event, often after the next
// news has been told: each news it was told of still gives its own text then.
TEST(Announce, EachNewsKeepsItsTextUntilTheReaderAsks) {
    tk::OpenWindow(50, "Nouvelles", 300, 100, tk::WindowCloseBox);
    QWidget *window = tk::detail::FindWindow(50);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    if (!QAccessible::isActive()) {
        if (qEnvironmentVariableIsSet("ONDELYS_REQUIRE_ACCESSIBILITY"))
            FAIL() << "the accessibility bus is not active";
        GTEST_SKIP() << "needs a desktop session with the accessibility bus";
    }
    shown.clear();
    QAccessible::installUpdateHandler(RecordShown);
    QStringList told;
    for (int n = 1; n <= 10; ++n)
        told << QStringLiteral("Nouvelle %1").arg(n);
    for (const QString &news : told)
        tk::Announce(news);
    QAccessible::installUpdateHandler(nullptr);
    ASSERT_EQ(shown.size(), 10u);
    // The last eight are asked for after all ten were told.
    QStringList asked;
    for (size_t i = 2; i < shown.size(); ++i)
        asked << QAccessible::queryAccessibleInterface(shown[i])->text(QAccessible::Name);
    EXPECT_EQ(asked, told.mid(2));
    tk::CloseWindow(50);
}

}  // namespace
