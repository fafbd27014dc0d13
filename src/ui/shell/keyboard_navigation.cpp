#include "ui/shell/keyboard_navigation.h"

#include "base/search_fold.h"
#include "toolkit/announce.h"
#include "toolkit/controls.h"
#include "ui/shell/ids.h"

namespace {

// A list moved from another control (the search field) does not take the screen reader
// there, so its new row is told without moving the focus.
void SelectRow(int list, int row) {
    tk::ListSelect(list, row);
    if (tk::FocusedControl() != list)
        tk::Announce(tk::ListRowSpoken(list, row));
}

}  // namespace

void NavigateCommand(Command command) {
    // In a list the list answers these keys itself; from another control (the search field)
    // they walk the library.
    const int target = ids::LibraryList;
    const int index = tk::ListSelectedIndex(target);
    const int count = tk::ListCount(target);
    switch (command) {
    case Command::SelectPrevious:
        if (index > 0)
            SelectRow(target, index - 1);
        break;
    case Command::SelectNext:
        if (index < count - 1)
            SelectRow(target, index + 1);
        break;
    case Command::SelectFirst:
        if (count > 0)
            SelectRow(target, 0);
        break;
    case Command::SelectLast:
        if (count > 0)
            SelectRow(target, count - 1);
        break;
    default:
        break;
    }
}

namespace {

// The row the search field last found and told, so the next letter that finds it again says
// nothing; -1 once the field is empty. UI thread only.
int lastFound = -1;

}  // namespace

void PrefixSearch(const QString &text) {
    if (text.isEmpty())
        lastFound = -1;
    const std::u32string wanted = base::FoldForSearch(text);
    const int row = tk::ListFindFoldedPrefix(ids::LibraryList, wanted);
    if (row < 0 || (row == lastFound && row == tk::ListSelectedIndex(ids::LibraryList)))
        return;
    lastFound = row;
    SelectRow(ids::LibraryList, row);
}

void FirstLetterJump(char16_t code) {
    // In the search field the whole text is searched as it is typed: a jump on its last letter
    // would select, unheard, a row the field did not find.
    if (tk::FocusedControl() == ids::SearchField)
        return;
    const std::u32string wanted = base::FoldForSearch(QStringView(&code, 1));
    const int row = tk::ListFindFoldedPrefix(ids::LibraryList, wanted);
    if (row >= 0)
        tk::ListSelect(ids::LibraryList, row);
}
