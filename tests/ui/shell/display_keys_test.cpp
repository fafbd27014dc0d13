// Ctrl++, Ctrl+- and Ctrl+0 in the main window: each step said, held at 100 % and 300 %, the
// application's font and the list's rows with it; "Contraste élevé" from its menu entry.
#include "main_window_fixture.h"

#include "app/display_options.h"
#include "toolkit/announce.h"
#include "toolkit/display.h"
#include "ui/shell/command.h"
#include "ui/shell/commands.h"

#include <QHeaderView>
#include <QMenu>
#include <QTableView>

namespace {

QStringList said;
void Witness(const QString &text) { said << text; }

class DisplayKeys : public testing::Test {
protected:
    void SetUp() override {
        test::EnsureMainWindow();
        test::Drain();
        tk::SetAnnouncementWitness(Witness);
        said.clear();
        base = QApplication::font().pointSizeF();
    }
    void TearDown() override {
        DispatchCommand(Command::ZoomReset);
        if (tk::IsHighContrast())
            DispatchCommand(Command::HighContrast);
        displayOptions() = DisplayOptions{};
        tk::SetAnnouncementWitness(nullptr);
    }
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(test::Widget(ids::LibraryList), key, modifiers);
        test::RunTurns();
    }
    double base = 0;
};

TEST_F(DisplayKeys, StepsAreSaidAndHeldAtTheEnds) {
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int zoom;
        const char *heard;
    } steps[] = {{Qt::Key_Minus, Qt::ControlModifier, 100, "Zoom 100 %, minimum"},
                 {Qt::Key_Plus, Qt::ControlModifier, 125, "Zoom 125 %"},
                 {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, 150, "Zoom 150 %"},
                 {Qt::Key_Equal, Qt::ControlModifier, 175, "Zoom 175 %"},
                 {Qt::Key_Plus, Qt::ControlModifier, 200, "Zoom 200 %"},
                 {Qt::Key_Plus, Qt::ControlModifier, 250, "Zoom 250 %"},
                 {Qt::Key_Plus, Qt::ControlModifier, 300, "Zoom 300 %"},
                 {Qt::Key_Plus, Qt::ControlModifier, 300, "Zoom 300 %, maximum"},
                 {Qt::Key_Minus, Qt::ControlModifier, 250, "Zoom 250 %"},
                 {Qt::Key_0, Qt::ControlModifier, 100, "Zoom 100 %"}};
    auto *list = static_cast<QTableView *>(test::Widget(ids::LibraryList));
    const int rowAt100 = list->verticalHeader()->defaultSectionSize();
    for (const auto &s : steps) {
        said.clear();
        Press(s.key, s.modifiers);
        EXPECT_EQ(said, QStringList{QString::fromUtf8(s.heard)});
        EXPECT_EQ(displayOptions().zoomPercent, s.zoom);
        EXPECT_DOUBLE_EQ(QApplication::font().pointSizeF(), base * s.zoom / 100);
        const int row = list->verticalHeader()->defaultSectionSize();
        EXPECT_GE(row, list->fontMetrics().boundingRect(QStringLiteral("ÉÀÇ")).height() + 4);
        if (s.zoom >= 200) {
            EXPECT_GE(row, rowAt100 * 3 / 2) << s.zoom;
        }
    }
}

TEST_F(DisplayKeys, HighContrastIsAChoiceWithItsCheckMark) {
    QAction *entry = nullptr;
    for (QMenu *menu : tk::detail::FindWindow(ids::MainWindow)->findChildren<QMenu *>())
        for (QAction *a : menu->actions())
            if (a->data() == QVariant(int(Command::HighContrast)))
                entry = a;
    ASSERT_TRUE(entry);
    ASSERT_FALSE(tk::IsHighContrast());
    entry->trigger();
    test::RunTurns();
    EXPECT_TRUE(tk::IsHighContrast());
    EXPECT_TRUE(entry->isChecked());
    EXPECT_EQ(displayOptions().highContrast, std::optional<bool>(true));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(Qt::black));
    entry->trigger();
    test::RunTurns();
    EXPECT_FALSE(tk::IsHighContrast());
    EXPECT_FALSE(entry->isChecked());
    EXPECT_EQ(displayOptions().highContrast, std::optional<bool>(false));  // chosen off: kept
    EXPECT_EQ(said, QStringList({QString::fromUtf8("Contraste élevé activé"),
                                 QString::fromUtf8("Contraste élevé désactivé")}));
}

}  // namespace
