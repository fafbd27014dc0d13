#include "base/search_fold.h"

#include <QChar>
#include <QList>
#include <QString>
#include <array>
#include <memory>

namespace base {
namespace {

// What one code point folds to: at most three code points ("ǆ" gives "dz", "ß" gives "ss").
struct Folded {
    std::array<char32_t, 3> c{};
    int n = 0;
};

bool IsMark(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

// Ligatures and letters with a stroke have no decomposition; a French reader still spells them
// with their plain letters.
QString SpeltOut(char32_t c) {
    switch (c) {
    case 0x153: return QStringLiteral("oe");  // œ
    case 0xE6: return QStringLiteral("ae");   // æ
    case 0xDF: return QStringLiteral("ss");   // ß
    case 0xF8: return QStringLiteral("o");    // ø
    case 0x111: return QStringLiteral("d");   // đ
    case 0x142: return QStringLiteral("l");   // ł
    case 0x127: return QStringLiteral("h");   // ħ
    case 0x131: return QStringLiteral("i");   // ı
    default: return QString();
    }
}

Folded FoldSlowly(char32_t c) {
    const QString decomposed = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD);
    QString plain;
    for (char32_t d : decomposed.toUcs4()) {
        if (IsMark(d))
            continue;
        const char32_t lower = QChar::toCaseFolded(d);
        const QString spelt = SpeltOut(lower);
        plain += spelt.isEmpty() ? QString::fromUcs4(&lower, 1) : spelt;
    }
    Folded f;
    for (char32_t d : plain.toUcs4())
        if (f.n < int(f.c.size()))
            f.c[f.n++] = d;
    return f;
}

// Latin, Greek, Cyrillic and their extensions are folded once, at the first search; beyond
// them only case and marks are left aside, which needs no table.
constexpr char32_t kTableEnd = 0x2000;

const std::vector<Folded> &FoldTable() {
    static const std::vector<Folded> table = [] {
        std::vector<Folded> t(kTableEnd);
        for (char32_t c = 0; c < kTableEnd; ++c)
            t[c] = c >= 0xD800 && c < 0xE000 ? Folded{{0xFFFD}, 1} : FoldSlowly(c);
        return t;
    }();
    return table;
}

// The next code point of the UTF-8 text at `at`, moving past it. A byte that does not start a
// well-formed sequence reads as U+FFFD on its own.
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

// Calls `take` with each folded code point of `c`; false as soon as `take` is.
template <typename Take>
bool FoldInto(char32_t c, const std::vector<Folded> &table, Take take) {
    if (c < 0x80)
        return take(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (c < kTableEnd) {
        const Folded &f = table[c];
        for (int i = 0; i < f.n; ++i)
            if (!take(f.c[i]))
                return false;
        return true;
    }
    if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
        return take(U'\uFFFD');
    return IsMark(c) || take(QChar::toCaseFolded(c));
}

bool IsWordPart(char32_t c) {
    if (c < 0x80)
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return QChar::isLetterOrNumber(c);
}

// Reads a UTF-8 text's folded code points one at a time.
class FoldCursor {
public:
    explicit FoldCursor(QByteArrayView utf8) : utf8_(utf8), table_(FoldTable()) {}
    // False at the end of the text.
    bool next(char32_t &c) {
        while (taken_ == pending_.n) {
            if (at_ >= utf8_.size())
                return false;
            pending_.n = 0;
            taken_ = 0;
            FoldInto(NextCodePoint(utf8_, at_), table_, [&](char32_t d) {
                pending_.c[pending_.n++] = d;
                return pending_.n < int(pending_.c.size());
            });
        }
        c = pending_.c[taken_++];
        return true;
    }

private:
    QByteArrayView utf8_;
    const std::vector<Folded> &table_;
    qsizetype at_ = 0;
    Folded pending_;
    int taken_ = 0;
};

}  // namespace

int CompareFolded(QByteArrayView a, QByteArrayView b) {
    FoldCursor left(a), right(b);
    for (;;) {
        char32_t l = 0, r = 0;
        const bool hasLeft = left.next(l), hasRight = right.next(r);
        if (!hasLeft || !hasRight)
            return int(hasLeft) - int(hasRight);
        if (l != r)
            return l < r ? -1 : 1;
    }
}

int CompareFolded(QByteArrayView utf8, std::u32string_view folded) {
    FoldCursor left(utf8);
    for (size_t i = 0;; ++i) {
        char32_t l = 0;
        const bool hasLeft = left.next(l), hasRight = i < folded.size();
        if (!hasLeft || !hasRight)
            return int(hasLeft) - int(hasRight);
        if (l != folded[i])
            return l < folded[i] ? -1 : 1;
    }
}

std::u32string FoldForSearch(QStringView text) {
    const auto &table = FoldTable();
    std::u32string folded;
    for (char32_t c : text.toUcs4())
        FoldInto(c, table, [&](char32_t d) {
            folded.push_back(d);
            return true;
        });
    return folded;
}

std::u32string FoldForSearch(QByteArrayView utf8) {
    const auto &table = FoldTable();
    std::u32string folded;
    for (qsizetype at = 0; at < utf8.size();)
        FoldInto(NextCodePoint(utf8, at), table, [&](char32_t d) {
            folded.push_back(d);
            return true;
        });
    return folded;
}

bool StartsWithFolded(QByteArrayView utf8, std::u32string_view foldedPrefix) {
    const auto &table = FoldTable();
    size_t matched = 0;
    qsizetype at = 0;
    while (matched < foldedPrefix.size()) {
        if (at >= utf8.size())
            return false;
        // Plain ASCII inline: most rows differ from the text at their first letter.
        const char32_t lead = uchar(utf8[at]);
        if (lead < 0x80) {
            ++at;
            if ((lead >= 'A' && lead <= 'Z' ? lead + 32 : lead) != foldedPrefix[matched++])
                return false;
            continue;
        }
        const bool same = FoldInto(NextCodePoint(utf8, at), table, [&](char32_t d) {
            return matched >= foldedPrefix.size() || d == foldedPrefix[matched++];
        });
        if (!same)
            return false;
    }
    return true;
}

std::vector<std::u32string> SearchWords(QStringView text) {
    std::vector<std::u32string> words;
    std::u32string word;
    for (char32_t c : FoldForSearch(text)) {
        if (IsWordPart(c)) {
            word.push_back(c);
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

bool HasWordStartingWith(QByteArrayView utf8, std::u32string_view foldedWord) {
    if (foldedWord.empty())
        return true;
    // One buffer per thread: the loader's worker tests every row of the library.
    thread_local std::u32string folded;
    folded.clear();
    const auto &table = FoldTable();
    for (qsizetype at = 0; at < utf8.size();)
        FoldInto(NextCodePoint(utf8, at), table, [&](char32_t d) {
            folded.push_back(d);
            return true;
        });
    const std::u32string_view text(folded);
    for (size_t at = text.find(foldedWord); at != text.npos; at = text.find(foldedWord, at + 1))
        if (at == 0 || !IsWordPart(text[at - 1]))
            return true;
    return false;
}

}  // namespace base
