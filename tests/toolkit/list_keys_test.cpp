// A report-style list answers the keys as a list does, whatever widget draws it.
#include "base/search_fold.h"
#include "toolkit/controls.h"
#include "toolkit/registry.h"
#include "toolkit/windows.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int kWindow = 50, kList = 51, kButton = 52, kRows = 40;

class ListKeys : public ::testing::Test {
protected:
    void SetUp() override {
        tk::OpenWindow(kWindow, "Liste", 400, 300, tk::WindowCloseBox);
        // Fewer rows show than the list holds.
        tk::CreateListView(kWindow, kList, {10, 10, 300, 120}, {{"Artiste", 16}, {"Titre", 16}}, true);
        tk::CreateButton(kWindow, kButton, "Suivant", {10, 140, 100, 30});
        base::TextTable rows(2);
        for (int i = 0; i < kRows; ++i) {
            rows.appendCell(QByteArray::number(i));
            rows.appendCell("t" + QByteArray::number(i));
        }
        tk::ListSetTable(kList, std::move(rows));
        tk::FocusControl(kList);
        QApplication::processEvents();
    }
    void TearDown() override { tk::CloseWindow(kWindow); }

    static QAbstractItemView *view() { return static_cast<QAbstractItemView *>(tk::detail::ControlWidget(kList)); }
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(view(), key, modifiers);
        QApplication::processEvents();
    }
};

// Rows filled in: the first is current and selected at once, so the row heard is the row a
// command acts on.
TEST_F(ListKeys, NewRowsLeaveTheFirstCurrentAndSelected) {
    EXPECT_EQ(view()->currentIndex().row(), 0);
    EXPECT_EQ(tk::ListSelectedRows(kList), std::vector<int>{0});
    EXPECT_EQ(tk::ListSelectedIndex(kList), 0);
}

TEST_F(ListKeys, HomeEndAndRangesGoByRows) {
    press(Qt::Key_Down);
    press(Qt::Key_Right);  // along the row: the second cell
    EXPECT_EQ(view()->currentIndex().column(), 1);
    press(Qt::Key_End);
    EXPECT_EQ(view()->currentIndex().row(), kRows - 1);
    EXPECT_EQ(view()->currentIndex().column(), 1);
    press(Qt::Key_Home);
    EXPECT_EQ(view()->currentIndex().row(), 0);
    // Shift+End selects every row, also those that do not show.
    press(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(int(tk::ListSelectedRows(kList).size()), kRows);
    press(Qt::Key_Up);
    press(Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(int(tk::ListSelectedRows(kList).size()), kRows - 1);
}

TEST_F(ListKeys, TabLeavesTheList) {
    press(Qt::Key_Tab);
    EXPECT_EQ(tk::FocusedControl(), kButton);
}

// The selected row of a list without the focus is drawn in another colour than that of the
// focused list, and both differ from a row not selected.
TEST_F(ListKeys, ASelectionWithoutTheFocusLooksPale) {
    QWidget *window = tk::detail::FindWindow(kWindow);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    tk::FocusControl(kList);
    QApplication::processEvents();
    const auto colourAt = [](int row) {
        const QImage picture = view()->viewport()->grab().toImage();
        const QRect cell = view()->visualRect(view()->model()->index(row, 1));
        return picture.pixelColor(cell.right() - 2, cell.center().y());
    };
    const QColor focused = colourAt(0);
    const QColor unselected = colourAt(1);
    tk::FocusControl(kButton);
    QApplication::processEvents();
    const QColor unfocused = colourAt(0);
    EXPECT_NE(focused, unfocused);
    EXPECT_NE(unfocused, unselected);
    EXPECT_NE(focused, unselected);
}

}  // namespace

namespace {

// Rows as they may come: in folded order, out of it in places, all out of it.
struct PrefixCase {
    const char *name;
    std::vector<const char *> rows;
};

const PrefixCase kPrefixCases[] = {
    {"sorted", {"Abba", "ABBA", "Adèle", "Aline", "Émeric", "Étienne", "Œuvre", "Oasis", "Zazie"}},
    {"breaks", {"Zazie", "abba", "Adèle", "Mano", "Bénabar", "Brel", "Œuvre", "Adamo", "Zazie", "Aline"}},
    {"reversed", {"Zoé", "Yves", "Mano", "Léo", "Ébène", "Bob", "Ange", "", "Aa"}},
    {"repeated and empty", {"", "", "Brel", "Brel", "brel", "Brél", "Brelan", "Brassens", "C"}},
    {"ligatures and marks", {"Straße", "Strasbourg", "Œil", "oeil", "Ødegaard", "ǆ", "dz", "e\xcc\x81t\xc3\xa9"}},
};

const char *const kPrefixes[] = {"", "a", "A", "ab", "é", "e", "o", "oe", "œ", "s", "str", "strass", "stras",
                                 "z", "zaz", "brel", "brela", "bre", "c", "d", "dz", "q", "zzz", "ét"};

int ScannedRow(int control, const std::u32string &folded) {
    return tk::ListFindRow(control, 0, [&](QByteArrayView t) { return base::StartsWithFolded(t, folded); });
}

}  // namespace

// The halving search finds the row the reading of every row finds, however the rows came:
// in one table, appended in small batches, or one row at a time.
TEST_F(ListKeys, AFoldedPrefixFindsTheFirstRowAsAScanDoes) {
    for (const PrefixCase &c : kPrefixCases) {
        for (int filling = 0; filling < 3; ++filling) {
            SCOPED_TRACE(std::string(c.name) + " filled " + std::to_string(filling));
            tk::ListClear(kList);
            base::TextTable batch(2);
            for (size_t i = 0; i < c.rows.size(); ++i) {
                if (filling == 2) {
                    tk::ListAddRow(kList, {QString::fromUtf8(c.rows[i]), QStringLiteral("t")});
                    continue;
                }
                batch.appendCell(c.rows[i]);
                batch.appendCell("t");
                if (filling == 1 && i % 3 == 2) {
                    tk::ListAppendTable(kList, std::move(batch));
                    batch = base::TextTable(2);
                }
            }
            if (filling == 0)
                tk::ListSetTable(kList, std::move(batch));
            else if (filling == 1)
                tk::ListAppendTable(kList, std::move(batch));
            ASSERT_EQ(tk::ListCount(kList), int(c.rows.size()));
            for (const char *prefix : kPrefixes) {
                const std::u32string folded = base::FoldForSearch(QString::fromUtf8(prefix));
                EXPECT_EQ(tk::ListFindFoldedPrefix(kList, folded), ScannedRow(kList, folded)) << prefix;
            }
        }
    }
    tk::ListClear(kList);
    EXPECT_EQ(tk::ListFindFoldedPrefix(kList, U"a"), -1);
    EXPECT_EQ(tk::ListFindFoldedPrefix(kList, U""), -1);
}
