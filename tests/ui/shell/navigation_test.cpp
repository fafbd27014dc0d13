/*
 * Sends synthetic keys to the real main window and checks which list row ends up selected. The
 * Navigation tests fill two lists and empty the search field before each run, then go through Type
 * and Press, which let the program run its turns before the next check, since a selection follows
 * a key only when the program has handled it. Selected reads the library unless told otherwise, so
 * many tests type in one control and look at another. The last test checks how newly filled rows
 * get their first selection.
 */
#include "main_window_fixture.h"

#include "ui/shell/keyboard_navigation.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

using namespace ids;

// ListSetRows takes one flat vector, four cells to a row with the artist first: three artists give
// twelve cells and rows 0 to 2. An initializer list with another number of cells would shift the
// rows after it.
std::vector<QString> Rows(std::initializer_list<const char *> artists) {
    std::vector<QString> cells;
    for (const char *a : artists)
        cells.insert(cells.end(), {QString::fromUtf8(a), "t", "al", ""});
    return cells;
}

class Navigation : public testing::Test {
protected:
    void SetUp() override {
        test::EnsureMainWindow();
        tk::ListSetRows(LibraryList, Rows({"Aline", "Berger", "Bezier", "Emeric"}));
        tk::ListSetRows(AutomixList, Rows({"Un", "Deux", "Trois"}));
        tk::SetControlText(SearchField, "");
        test::Drain();
    }
    static int Selected(int list = LibraryList) { return tk::ListSelectedIndex(list); }
    // Types one character at a time and runs the turns after each, so that the search or jump for
    // one letter is finished before the next arrives.
    static void Type(int control, const QString &text) {
        test::Focus(control);
        for (QChar c : text) {
            if (c.unicode() < 128) {
                QTest::keyClicks(test::Widget(control), QString(c));
            } else {
                // A character from 128 up, such as é (233), has no plain key here: the event
                // carries it as text only. sendEvent delivers at once and takes no ownership, so
                // events on the stack are enough.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(QApplication::focusWidget(), &press);
                QApplication::sendEvent(QApplication::focusWidget(), &release);
            }
            test::RunTurns();
        }
    }
    // The key goes to whichever widget has the focus, so a test must focus a control first.
    static void Press(Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key);
        test::RunTurns();
    }
};

TEST_F(Navigation, TypedLetterJumpsToTheFirstArtistOutsideTheSearchField) {
    Type(AutomixList, "b");
    EXPECT_EQ(Selected(), 1);  // Berger
    Type(LibraryList, "x");
    EXPECT_EQ(Selected(), 1) << "no artist begins with x";
    // In the field the whole text is searched: "xe" finds nothing, its "e" jumps nowhere.
    Type(SearchField, "xe");
    EXPECT_EQ(Selected(), 1);
}

TEST_F(Navigation, TypingBThenEInTheListEndsOnTheFirstE) {
    // The b goes to Berger at row 1, then the e starts a new search and finds Emeric at row 3. Had
    // the letters been joined into the prefix "be", row 1 would have stayed selected.
    Type(LibraryList, "be");
    EXPECT_EQ(Selected(), 3);  // Emeric, whatever the list's own type-to-select did
}

TEST_F(Navigation, SearchFieldSelectsByPrefixAndKeepsTheFocus) {
    test::Focus(LibraryList);
    Press(Qt::Key_Home);  // the library list becomes the navigated list
    // Berger at row 1 matches "b" and "be"; only the third letter moves the selection on to row 2.
    Type(SearchField, "bez");
    EXPECT_EQ(Selected(), 2);  // Bezier
    EXPECT_EQ(tk::FocusedControl(), SearchField);
    Press(Qt::Key_Down);
    EXPECT_EQ(Selected(), 3);  // Emeric
    EXPECT_EQ(tk::FocusedControl(), SearchField);
    EXPECT_EQ(tk::ControlText(SearchField).toStdString(), "bez");
}

TEST_F(Navigation, EmptyingTheSearchFieldSelectsTheFirstRow) {
    Type(SearchField, "e");
    EXPECT_EQ(Selected(), 3);
    Press(Qt::Key_Backspace);
    EXPECT_EQ(tk::ControlText(SearchField).toStdString(), "");
    EXPECT_EQ(Selected(), 0);
}

TEST_F(Navigation, CaseAndAccentsAreLeftAside) {
    tk::ListSetRows(LibraryList, Rows({"Aline", "Éric", "Emeric"}));
    // Éric at row 1 comes before Emeric at row 2, so row 1 shows that the accent was folded to a
    // plain e.
    Type(SearchField, "é");
    EXPECT_EQ(Selected(), 1);
    PrefixSearch("ÉR");
    EXPECT_EQ(Selected(), 1);
    PrefixSearch("emerics");
    EXPECT_EQ(Selected(), 1) << "a text longer than every artist matches nothing";
    PrefixSearch("em");
    EXPECT_EQ(Selected(), 2);
    test::Focus(LibraryList);
    FirstLetterJump(u'a');
    EXPECT_EQ(Selected(), 0);
    FirstLetterJump(u'e');
    EXPECT_EQ(Selected(), 1) << "e finds Éric";
    // Row 1 is already selected and stays so: asking again does not go on to Emeric at row 2.
    FirstLetterJump(u'É');
    EXPECT_EQ(Selected(), 1);
}

// In a list the arrows are the list's own; from the search field they walk the library, and
// a selector keeps them for itself.
TEST_F(Navigation, ArrowsWalkTheFocusedListOrTheLibraryAndStopAtTheEnds) {
    test::Focus(AutomixList);
    EXPECT_EQ(Selected(AutomixList), 0) << "new rows leave the first selected";
    Press(Qt::Key_Down);
    EXPECT_EQ(Selected(AutomixList), 1);
    // Starting from row 1, the first Up reaches row 0 and the second must stop there, not wrap
    // round to row 2.
    Press(Qt::Key_Up);
    Press(Qt::Key_Up);
    EXPECT_EQ(Selected(AutomixList), 0);
    Press(Qt::Key_End);
    Press(Qt::Key_Down);
    EXPECT_EQ(Selected(AutomixList), 2);
    EXPECT_EQ(Selected(), 0) << "the library stays where it was";
    test::Focus(PlaylistSelector);
    Press(Qt::Key_Home);
    EXPECT_EQ(Selected(AutomixList), 2) << "the playlist selector moved the automix list";
    EXPECT_EQ(Selected(), 0) << "the playlist selector moved the library";
    EXPECT_EQ(tk::ListSelectedIndex(PlaylistSelector), 0);
    test::Focus(SearchField);
    Press(Qt::Key_Down);
    EXPECT_EQ(Selected(), 1) << "Down in the search field walks the library";
    EXPECT_EQ(Selected(AutomixList), 2);
    // With no rows, End and Home have nowhere to go and the selection reads -1.
    tk::ListSetRows(AutomixList, {});
    test::Focus(AutomixList);
    Press(Qt::Key_End);
    Press(Qt::Key_Home);
    EXPECT_EQ(Selected(AutomixList), -1);
}

}  // namespace

namespace {

// Rows filled into a list leave it without a current row; once the turn's work is done its
// first row is current and selected, focused or not, so that the row a screen reader reads is
// the row a command acts on. A row the program selects meanwhile is left alone.
TEST(RowsArriving, TheFirstRowBecomesCurrentAndSelected) {
    test::EnsureMainWindow();
    const struct {
        const char *what;
        int focus;
        int filled;
        int selectedAfter;  // -1: none
        int current;
    } cases[] = {
        {"focused list", LibraryList, LibraryList, -1, 0},
        {"focused list, a row selected after the fill", LibraryList, LibraryList, 2, 2},
        {"list without the focus", SearchField, LibraryList, -1, 0},
        {"the other list focused", AutomixList, LibraryList, -1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        tk::ListSetRows(AutomixList, Rows({"Un"}));
        test::Focus(c.focus);
        tk::ListSetRows(c.filled, Rows({"Aline", "Berger", "Bezier"}));
        // Selecting before the events are processed puts the program's choice ahead of the
        // deferred first-row selection, which must then leave row 2 alone.
        if (c.selectedAfter >= 0)
            tk::ListSelect(c.filled, c.selectedAfter);
        QApplication::processEvents();
        auto *view = static_cast<QAbstractItemView *>(test::Widget(c.filled));
        // Qt keeps the current index and the selected rows apart, so one can be right while the
        // other is not; both are checked.
        EXPECT_EQ(view->currentIndex().isValid() ? view->currentIndex().row() : -1, c.current);
        EXPECT_EQ(tk::ListSelectedRows(c.filled), std::vector<int>{c.current});
        test::Drain();
    }
}

}  // namespace
