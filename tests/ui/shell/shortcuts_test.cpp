/*
 * Presses keys in the main window and reads the toolkit's events back, to see which command,
 * character or control change a key raises and whether the focused control also acted on it. The
 * parameterised test runs one table of shortcuts against two lists and the search field; the
 * PlainKeys tests cover keys that controls keep, typed characters and changes made by the program.
 * Events are read one at a time in order, so the queue is drained before the first key, and a
 * final EventNone shows that nothing else was raised.
 */
#include "main_window_fixture.h"

#include <QLineEdit>
#include <QTableView>

namespace {

using namespace ids;

// A key with its exact modifiers and the command number expected from it.
struct Shortcut {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int command;
};

constexpr auto Alt = Qt::AltModifier;
constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Shift = Qt::ShiftModifier;
constexpr auto None = Qt::NoModifier;

// The same key recurs with different modifiers, so a modifier that was ignored would show: Up is
// 31 alone, 47 with Alt and 51 with Alt+Shift. Commands 49 to 52 appear twice because two key
// combinations raise each of them.
const Shortcut kShortcuts[] = {
    {Qt::Key_Up, None, 31},           {Qt::Key_Down, None, 32},          {Qt::Key_Home, None, 33},
    {Qt::Key_End, None, 34},          {Qt::Key_Delete, None, 35},        {Qt::Key_Delete, Ctrl, 36},
    {Qt::Key_Left, Alt, 45},          {Qt::Key_Right, Alt, 46},          {Qt::Key_Up, Alt, 47},
    {Qt::Key_Down, Alt, 48},          {Qt::Key_Up, Alt | Shift, 51},     {Qt::Key_Down, Alt | Shift, 52},
    {Qt::Key_Left, Alt | Shift, 49},  {Qt::Key_Right, Alt | Shift, 50},  {Qt::Key_X, Ctrl, 60},
    {Qt::Key_V, Ctrl | Shift, 61},    {Qt::Key_V, Ctrl, 59},             {Qt::Key_J, Ctrl, 53},
    {Qt::Key_Return, Ctrl, 42},       {Qt::Key_P, Ctrl, 43},             {Qt::Key_A, Alt, 3000},
    {Qt::Key_Return, None, 40},       {Qt::Key_Return, Shift, 41},       {Qt::Key_Escape, None, 44},
    {Qt::Key_N, Ctrl, 11},            {Qt::Key_N, Ctrl | Shift, 12},     {Qt::Key_O, Ctrl, 13},
    {Qt::Key_I, Ctrl | Shift, 15},    {Qt::Key_I, Ctrl, 16},             {Qt::Key_O, Ctrl | Shift, 17},
    {Qt::Key_E, Ctrl | Shift, 19},    {Qt::Key_S, Ctrl, 14},
    // The cue player's second keys, which window managers leave to the program.
    {Qt::Key_Left, Ctrl | Shift, 49}, {Qt::Key_Right, Ctrl | Shift, 50}, {Qt::Key_Up, Ctrl | Shift, 51},
    {Qt::Key_Down, Ctrl | Shift, 52},
    // The speaking keys and the keyboard help.
    {Qt::Key_F3, None, 110},          {Qt::Key_F4, None, 111},           {Qt::Key_F5, None, 112},
    {Qt::Key_F6, None, 113},          {Qt::Key_F7, None, 114},           {Qt::Key_F11, None, 121},
};

// What a key raises instead in one control: Delete in the automix list means its entries.
int CommandIn(int control, const Shortcut &s) {
    // Only the bare key differs: Ctrl+Delete in the automix list still raises 36.
    if (control == AutomixList && s.key == Qt::Key_Delete && s.mods == None)
        return 62;
    return s.command;
}

class Shortcuts : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        test::EnsureMainWindow();
        // Eight cells make two rows, so a key that leaked into the list would have a second row to
        // move to.
        tk::ListSetRows(LibraryList, {"Aline", "a", "", "", "Berger", "b", "", ""});
        tk::ListSetRows(AutomixList, {"Aline", "a", "", "", "Berger", "b", "", ""});
        test::Drain();
    }
};

TEST_P(Shortcuts, EachKeyRaisesItsCommandBeforeTheFocusedControl) {
    const int control = GetParam();
    for (const Shortcut &s : kShortcuts) {
        // The search field keeps Home and End for its cursor and Ctrl+Shift+Left and Right for
        // its selection (below); the lists answer the arrows, Home and End themselves (the
        // navigation tests).
        const bool homeOrEnd = s.mods == None && (s.key == Qt::Key_Home || s.key == Qt::Key_End);
        const bool upOrDown = s.mods == None && (s.key == Qt::Key_Up || s.key == Qt::Key_Down);
        const bool wordSelection = s.mods == (Ctrl | Shift) && (s.key == Qt::Key_Left || s.key == Qt::Key_Right);
        if ((homeOrEnd || wordSelection) && control == SearchField)
            continue;
        // For the lists, bare Up, Down, Home and End are skipped. For the search field, Up and
        // Down stay in the run and must raise 31 and 32.
        if ((homeOrEnd || upOrDown) && control != SearchField)
            continue;
        test::Focus(control);
        // The selection, text and cursor are set again for each key, so that one key's effect
        // cannot hide or cause a failure at the next. Changes made by the program raise no events,
        // so the first event read below comes from the key.
        if (control != SearchField)
            tk::ListSelect(control, 0);
        tk::SetControlText(SearchField, "abc");
        // A cursor inside the text lets a leaked key show either way: from 1, Right would give 2,
        // and Delete would leave "ac".
        static_cast<QLineEdit *>(test::Widget(SearchField))->setCursorPosition(1);
        QTest::keyClick(QApplication::focusWidget(), s.key, s.mods);
        tk::Event e = test::NextEvent();
        EXPECT_EQ(e.code, tk::EventCommand) << "key " << s.key << " in control " << control;
        EXPECT_EQ(e.id, CommandIn(control, s)) << "key " << s.key << " in control " << control;
        // A second event would mean that the key was handled twice, for example as a command and
        // again as a character.
        EXPECT_EQ(test::NextEvent().code, tk::EventNone) << "key " << s.key << " raised more than its command";
        // The control never saw the key: its selection or text and cursor are as they were.
        EXPECT_EQ(tk::ControlText(SearchField).toStdString(), "abc");
        EXPECT_EQ(static_cast<QLineEdit *>(test::Widget(SearchField))->cursorPosition(), 1);
        if (control != SearchField) {
            EXPECT_EQ(tk::ListSelectedRows(control), std::vector<int>{0}) << "key " << s.key;
        }
    }
}

// Each value is the control that has the focus while the whole table is run.
INSTANTIATE_TEST_SUITE_P(Focus, Shortcuts, testing::Values(LibraryList, AutomixList, SearchField));

TEST(PlainKeys, LeftAndRightReachTheFocusedControl) {
    test::EnsureMainWindow();
    test::Drain();
    test::Focus(SearchField);
    tk::SetControlText(SearchField, "abc");
    auto *field = static_cast<QLineEdit *>(test::Widget(SearchField));
    // From 1, Right gives 2 and the two Lefts give 0, so both directions are seen to move the
    // cursor.
    field->setCursorPosition(1);
    QTest::keyClick(field, Qt::Key_Right);
    EXPECT_EQ(field->cursorPosition(), 2);
    QTest::keyClick(field, Qt::Key_Left);
    QTest::keyClick(field, Qt::Key_Left);
    EXPECT_EQ(field->cursorPosition(), 0);
    EXPECT_EQ(test::NextEvent().code, tk::EventNone);
}

TEST(PlainKeys, TheSearchFieldKeepsItsEditingKeysAndLeavesTheListsAlone) {
    test::EnsureMainWindow();
    tk::ListSetRows(LibraryList, {"Aline", "a", "", "", "Berger", "b", "", ""});
    // Row 1 is selected because a Home that reached the library would move it to row 0 and be
    // noticed.
    tk::ListSelect(LibraryList, 1);
    test::Focus(SearchField);
    tk::SetControlText(SearchField, "abc");
    auto *field = static_cast<QLineEdit *>(test::Widget(SearchField));
    field->setCursorPosition(1);
    test::Drain();
    const struct {
        Qt::Key key;
        // The cursor expected after the press: 3 is the end of "abc". Home is pressed from 1 and
        // then again from the end.
        int cursor;
    } presses[] = {{Qt::Key_Home, 0}, {Qt::Key_End, 3}, {Qt::Key_Home, 0}};
    for (const auto &p : presses) {
        QTest::keyClick(field, p.key);
        EXPECT_EQ(field->cursorPosition(), p.cursor) << "key " << p.key;
        EXPECT_EQ(test::NextEvent().code, tk::EventNone) << "key " << p.key << " raised a command";
        EXPECT_EQ(tk::ListSelectedRows(LibraryList), std::vector<int>{1}) << "key " << p.key;
    }
    EXPECT_EQ(tk::ControlText(SearchField).toStdString(), "abc");
    // Ctrl+Shift+Left selects the word before the cursor.
    field->setCursorPosition(3);
    QTest::keyClick(field, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(field->selectedText().toStdString(), "abc");
    EXPECT_EQ(test::NextEvent().code, tk::EventNone);
    // Up and Down still walk the list from the field.
    QTest::keyClick(field, Qt::Key_Up);
    tk::Event up = test::NextEvent();
    EXPECT_EQ(up.code, tk::EventCommand);
    EXPECT_EQ(up.id, 31);
}

TEST(PlainKeys, TypedCharactersArriveAfterTheFieldInsertedThem) {
    test::EnsureMainWindow();
    test::Focus(SearchField);
    tk::SetControlText(SearchField, "");
    test::Drain();
    // Without Shift, QTest gives this key the text "b", hence the lowercase character expected
    // below.
    QTest::keyClick(test::Widget(SearchField), Qt::Key_B, Qt::NoModifier);
    tk::Event typed = test::NextEvent();
    EXPECT_EQ(typed.code, tk::EventChar);
    EXPECT_EQ(typed.id, 'b');
    EXPECT_EQ(tk::ControlText(SearchField).toStdString(), "b");
    // The order matters: the character event comes first, then the text change, and the field
    // already holds "b" when the character is read.
    tk::Event changed = test::NextEvent();
    EXPECT_EQ(changed.code, tk::EventControl);
    EXPECT_EQ(changed.id, SearchField);
    EXPECT_EQ(changed.type, tk::ControlTextChanged);
}

TEST(PlainKeys, AKeyAControlIgnoresIsReportedOnce) {
    test::EnsureMainWindow();
    test::Focus(EffectsSwitch);
    test::Drain();
    // Qt passes a key that a widget ignores on to its parent, so the same press can be seen more
    // than once on its way up; only one character event may come out.
    QTest::keyClick(test::Widget(EffectsSwitch), Qt::Key_B, Qt::NoModifier);
    tk::Event typed = test::NextEvent();
    EXPECT_EQ(typed.code, tk::EventChar);
    EXPECT_EQ(typed.id, 'b');
    EXPECT_EQ(test::NextEvent().code, tk::EventNone);
    // A switch has no use for Home, so here the key raises its command, unlike in the search
    // field.
    QTest::keyClick(test::Widget(EffectsSwitch), Qt::Key_Home);
    EXPECT_EQ(test::NextEvent().id, 33);
    EXPECT_EQ(test::NextEvent().code, tk::EventNone);
}

TEST(PlainKeys, ProgramChangesRaiseNoControlEvent) {
    test::EnsureMainWindow();
    test::Drain();
    // Each call changes a control from the program's side. Were these reported like a user's
    // actions, code that answers an event by setting a control could set itself off again.
    tk::SetControlText(SearchField, "zz");
    tk::ListSelect(LibraryList, 1);
    tk::ListSelect(PlaylistSelector, 0);
    tk::SetChecked(EffectsSwitch, false);
    tk::SetControlValue(EchoSlider, 40);
    tk::ListSetRows(AutomixList, {"x", "y", "z", "w"});
    EXPECT_EQ(test::NextEvent().code, tk::EventNone);
}

}  // namespace
