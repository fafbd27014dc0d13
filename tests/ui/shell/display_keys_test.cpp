// Ctrl++, Ctrl+- and Ctrl+0 in the main window: each step said, held at 100 % and 300 %, the
// application's font and the list's rows with it; "Contraste élevé" from its menu entry.
#include "main_window_fixture.h"

#include "app/display_options.h"
#include "toolkit/announce.h"
#include "toolkit/display.h"
#include "ui/shell/command.h"
#include "ui/shell/commands.h"
#include "ui/shell/display_commands.h"

#include <QHeaderView>
#include <QMenu>
#include <QTableView>

namespace {

// The witness is a plain function with no object of its own, so the announcements gather here at
// file level. Each step empties the list before acting and compares it whole, so a missing, extra
// or repeated announcement fails.
QStringList said;
void Witness(const QString &text) { said << text; }

// Font, palette and display options belong to the whole application, so what a test changes is put
// back in TearDown for the tests that follow.
class DisplayKeys : public testing::Test {
protected:
    void SetUp() override {
        test::EnsureMainWindow();
        test::Drain();
        tk::SetAnnouncementWitness(Witness);
        said.clear();
        // Expected sizes are worked out from this font, so it has to be read while the zoom is
        // still at 100 %.
        base = QApplication::font().pointSizeF();
    }
    void TearDown() override {
        // Resetting by command rather than by the stored number alone brings the font back as
        // well. The witness still hears it, which is why SetUp clears the list.
        DispatchCommand(Command::ZoomReset);
        tk::SetContrast(tk::Contrast::Desktop);
        displayOptions() = DisplayOptions{};
        ShowDisplayChoices();
        tk::SetAnnouncementWitness(nullptr);
    }
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(test::Widget(ids::LibraryList), key, modifiers);
        test::RunTurns();
    }
    double base = 0;
};

TEST_F(DisplayKeys, StepsAreSaidAndHeldAtTheEnds) {
    // The rows build on one another, each starting at the zoom the last one left. Steps are 25 up
    // to 200, then 50 up to 300. Past either end the number stays and the text gains "minimum" or
    // "maximum", while Ctrl+0 lands on 100 without that word.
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
        // Accented capitals stand taller than plain ones, so they show whether a row would clip
        // its text.
        EXPECT_GE(row, list->fontMetrics().boundingRect(QStringLiteral("ÉÀÇ")).height() + 4);
        // A floor, not the exact ratio: a row of 24 pixels at 100 % must have at least 36 from 200
        // % on.
        if (s.zoom >= 200) {
            EXPECT_GE(row, rowAt100 * 3 / 2) << s.zoom;
        }
    }
}

// Each contrast turns on from the desktop's palette or from the other one, and off again;
// the check marks follow, and each change is said.
TEST_F(DisplayKeys, BothContrastsAreChoicesWithTheirCheckMarks) {
    // Menu entries carry their command's number as data, so an entry is found whatever its text or
    // sub-menu. No match gives null, which the assertion below stops on.
    const auto entry = [](Command command) -> QAction * {
        for (QMenu *menu : tk::detail::FindWindow(ids::MainWindow)->findChildren<QMenu *>())
            for (QAction *a : menu->actions())
                if (a->data() == QVariant(int(command)))
                    return a;
        return nullptr;
    };
    QAction *light = entry(Command::HighContrast), *dark = entry(Command::ReverseContrast);
    ASSERT_TRUE(light && dark);
    ASSERT_FALSE(tk::IsHighContrast());
    // An invalid colour stands for the desktop's own, read before the first step. The rows run in
    // sequence, so choosing the entry already checked is what turns contrast off.
    const struct {
        QAction *chosen;
        ContrastChoice kept;
        QColor window;
        const char *heard;
    } steps[] = {{light, ContrastChoice::LightOnDark, Qt::black, "Contraste élevé activé"},
                 {dark, ContrastChoice::DarkOnLight, Qt::white, "Contraste élevé inversé activé"},
                 {dark, ContrastChoice::Off, QColor(), "Contraste élevé inversé désactivé"},
                 {dark, ContrastChoice::DarkOnLight, Qt::white, "Contraste élevé inversé activé"},
                 {light, ContrastChoice::LightOnDark, Qt::black, "Contraste élevé activé"},
                 {light, ContrastChoice::Off, QColor(), "Contraste élevé désactivé"}};
    const QColor desktop = QApplication::palette().color(QPalette::Window);
    for (const auto &s : steps) {
        SCOPED_TRACE(s.heard);
        said.clear();
        s.chosen->trigger();
        test::RunTurns();
        EXPECT_EQ(said, QStringList{QString::fromUtf8(s.heard)});
        // Compared as an optional, so an empty value fails even where Off is expected.
        EXPECT_EQ(displayOptions().contrast, std::optional<ContrastChoice>(s.kept));  // chosen off: kept too
        EXPECT_EQ(light->isChecked(), s.kept == ContrastChoice::LightOnDark);
        EXPECT_EQ(dark->isChecked(), s.kept == ContrastChoice::DarkOnLight);
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), s.window.isValid() ? s.window : desktop);
    }
}

}  // namespace
