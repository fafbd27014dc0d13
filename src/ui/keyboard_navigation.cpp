#include "keyboard_navigation.h"

#include "toolkit/controls.h"
#include "ui/ids.h"

namespace {
int target = -1;
}

int NavigationTarget() { return target; }

void NavigateCommand(int command) {
    int focused = tk::FocusedControl();
    if (focused == ids::LibraryList || focused == ids::AutomixList)
        target = focused;
    if (target < 0)
        return;
    int index = tk::ListSelectedIndex(target);
    int count = tk::ListCount(target);
    switch (command) {
    case 31:
        if (index > 0)
            tk::ListSelect(target, index - 1);
        break;
    case 32:
        if (index < count - 1)
            tk::ListSelect(target, index + 1);
        break;
    case 33:
        if (count > 0)
            tk::ListSelect(target, 0);
        break;
    case 34:
        if (count > 0)
            tk::ListSelect(target, count - 1);
        break;
    default:
        break;
    }
}

void PrefixSearch(const QString &text) {
    const QString wanted = text.toLower();
    const qsizetype k = wanted.size();
    int row = tk::ListFindRow(ids::LibraryList, 0, [&](const QString &artist) {
        // Lower-casing never shortens a text, so the first k units of the artist suffice
        // (one more when they would split a surrogate pair).
        qsizetype take = k;
        if (take > 0 && take < artist.size() && artist[take - 1].isHighSurrogate())
            ++take;
        return artist.left(take).toLower().left(k) == wanted;
    });
    if (row >= 0)
        tk::ListSelect(ids::LibraryList, row);
}

void FirstLetterJump(char16_t code) {
    const QString wanted = QString(QChar(code)).toUpper();
    int row = tk::ListFindRow(ids::LibraryList, 0, [&](const QString &artist) {
        return !artist.isEmpty() && artist.left(1).toUpper().left(1) == wanted;
    });
    if (row >= 0)
        tk::ListSelect(ids::LibraryList, row);
}
