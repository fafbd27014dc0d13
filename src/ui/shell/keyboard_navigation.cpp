#include "ui/shell/keyboard_navigation.h"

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

// The next code point of the UTF-8 text at `at`, moving past it. A byte that does not
// start a well-formed sequence reads as U+FFFD on its own.
char32_t NextCodePoint(QByteArrayView utf8, qsizetype &at) {
    const char32_t lead = uchar(utf8[at]);
    const int more = lead < 0x80 ? 0 : lead >= 0xC2 && lead < 0xE0 ? 1 : lead >= 0xE0 && lead < 0xF0 ? 2
                                   : lead >= 0xF0 && lead < 0xF5                   ? 3
                                                                                   : -1;
    if (more < 0 || more >= utf8.size() - at) {
        ++at;
        return 0xFFFD;
    }
    char32_t c = lead & (0x7F >> more);
    for (int i = 1; i <= more; ++i) {
        const char32_t next = uchar(utf8[at + i]);
        if ((next & 0xC0) != 0x80) {
            ++at;
            return 0xFFFD;
        }
        c = (c << 6) | (next & 0x3F);
    }
    at += 1 + more;
    return c;
}

// Case mapping code point by code point (the one-to-one Unicode mapping), so a keystroke
// over a long list compares each row's UTF-8 in place, without building a text per row.
template <typename Map>
std::u32string MapCase(QStringView text, Map map) {
    std::u32string mapped;
    for (char32_t c : text.toUcs4())
        mapped.push_back(map(c));
    return mapped;
}

template <typename Map>
bool StartsWithMapped(QByteArrayView utf8, const std::u32string &mappedPrefix, Map map) {
    qsizetype at = 0;
    for (char32_t wanted : mappedPrefix)
        if (at >= utf8.size() || map(NextCodePoint(utf8, at)) != wanted)
            return false;
    return true;
}

// Plain ASCII is mapped here: most rows differ from the text at their first letter.
char32_t Lower(char32_t c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    return QChar::toLower(c);
}
char32_t Upper(char32_t c) {
    if (c < 0x80)
        return c >= 'a' && c <= 'z' ? c - 32 : c;
    return QChar::toUpper(c);
}

}  // namespace

void PrefixSearch(const QString &text) {
    const std::u32string wanted = MapCase(text, Lower);
    const int row = tk::ListFindRow(ids::LibraryList, 0,
                                    [&](QByteArrayView artist) { return StartsWithMapped(artist, wanted, Lower); });
    if (row >= 0)
        SelectRow(ids::LibraryList, row);
}

void FirstLetterJump(char16_t code) {
    const std::u32string wanted = MapCase(QString(QChar(code)), Upper);
    const int row = tk::ListFindRow(ids::LibraryList, 0,
                                    [&](QByteArrayView artist) { return StartsWithMapped(artist, wanted, Upper); });
    if (row >= 0)
        tk::ListSelect(ids::LibraryList, row);
}
