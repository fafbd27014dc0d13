/*
 * Moves the selection in a list by command number and finds rows of the library list from typed
 * text. NavigateCommand acts on the list remembered in `target`, while PrefixSearch and
 * FirstLetterJump work on the library list wherever the focus is. Both searches map the wanted
 * text once with MapCase, then StartsWithMapped maps each row as it compares; the two must use the
 * same mapping or nothing would match.
 */
#include "keyboard_navigation.h"

#include "toolkit/controls.h"
#include "ui/ids.h"

namespace {
// Negative until a command comes while one of the two lists has the focus. It is then kept, so
// later commands still move that list when the focus is elsewhere.
int target = -1;
}

int NavigationTarget() { return target; }

void NavigateCommand(int command) {
    int focused = tk::FocusedControl();
    if (focused == ids::LibraryList || focused == ids::AutomixList)
        target = focused;
    if (target < 0)
        return;
    // With nothing selected (-1), command 32 selects row 0 of a non-empty list and 31 does
    // nothing.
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

namespace {

// Case mapping code point by code point (the one-to-one Unicode mapping), so a
// keystroke over a long list compares in place without building a text per row.
template <typename Map>
QString MapCase(QStringView text, Map map) {
    // UCS-4 keeps a surrogate pair as one code point, so letters beyond 0xFFFF are mapped too.
    QList<uint> points = text.toUcs4();
    for (uint &c : points)
        c = map(c);
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), points.size());
}

template <typename Map>
bool StartsWithMapped(QStringView text, QStringView mappedPrefix, Map map) {
    qsizetype i = 0, j = 0;
    // An empty prefix never enters the loop and matches the first row tried.
    while (j < mappedPrefix.size()) {
        if (i >= text.size())
            return false;
        char32_t c = text[i].unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        char32_t mapped = map(c);
        // A mapped code point above 0xFFFF fills two units of the prefix. `j` advances by the
        // mapped width and `i` by the width read, as the two can differ.
        if (mapped > 0xFFFF) {
            if (j + 1 >= mappedPrefix.size() || QChar::highSurrogate(mapped) != mappedPrefix[j] ||
                QChar::lowSurrogate(mapped) != mappedPrefix[j + 1])
                return false;
            j += 2;
        } else {
            if (char16_t(mapped) != mappedPrefix[j].unicode())
                return false;
            ++j;
        }
        i += width;
    }
    return true;
}

char32_t Lower(char32_t c) { return QChar::toLower(c); }
char32_t Upper(char32_t c) { return QChar::toUpper(c); }

}  // namespace

void PrefixSearch(const QString &text) {
    const QString wanted = MapCase(text, Lower);
    int row = tk::ListFindRow(ids::LibraryList, 0,
                              [&](const QString &artist) { return StartsWithMapped(artist, wanted, Lower); });
    if (row >= 0)
        tk::ListSelect(ids::LibraryList, row);
}

void FirstLetterJump(char16_t code) {
    const QString wanted = MapCase(QString(QChar(code)), Upper);
    int row = tk::ListFindRow(ids::LibraryList, 0, [&](const QString &artist) {
        return !artist.isEmpty() && StartsWithMapped(QStringView(artist).left(1), wanted, Upper);
    });
    if (row >= 0)
        tk::ListSelect(ids::LibraryList, row);
}
