#include "base/french_order.h"

#include <QCollator>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <array>
#include <cstring>

namespace base {
namespace {

// A collator per thread: QCollator prepares itself at its first comparison, which two threads
// must not do at once; the list's sort runs on the loader's worker.
const QCollator &Collator() {
    thread_local const QCollator collator(QLocale(QLocale::French, QLocale::France));
    return collator;
}

constexpr int kFirstPrintable = 0x20;
constexpr int kLastPrintable = 0x7E;

// The rank of each printable ASCII character in the collation, upper and lower case alike.
// Each of them weighs one primary unit of its own in ICU's French order, so two texts that
// agree on their first ASCII characters and then differ on an ASCII one are ordered by that
// character, with no collator call: that is nearly every comparison of a sort.
const std::array<int, 128> &AsciiRanks() {
    static const std::array<int, 128> ranks = [] {
        QCollator blind(QLocale(QLocale::French, QLocale::France));
        blind.setCaseSensitivity(Qt::CaseInsensitive);
        std::array<char16_t, kLastPrintable - kFirstPrintable + 1> chars{};
        for (int c = kFirstPrintable; c <= kLastPrintable; ++c)
            chars[c - kFirstPrintable] = char16_t(c);
        const auto compare = [&](char16_t x, char16_t y) {
            return blind.compare(QStringView(&x, 1), QStringView(&y, 1));
        };
        std::stable_sort(chars.begin(), chars.end(), [&](char16_t x, char16_t y) { return compare(x, y) < 0; });
        std::array<int, 128> r{};
        r.fill(-1);
        int rank = 0;
        for (size_t i = 0; i < chars.size(); ++i) {
            if (i > 0 && compare(chars[i - 1], chars[i]) != 0)
                ++rank;
            r[chars[i]] = rank;
        }
        return r;
    }();
    return ranks;
}

bool Printable(uchar c) { return c >= kFirstPrintable && c <= kLastPrintable; }

}  // namespace

int CompareFrench(QByteArrayView a, QByteArrayView b) {
    if (a.size() == b.size() && std::memcmp(a.data(), b.data(), size_t(a.size())) == 0)
        return 0;
    const std::array<int, 128> &rank = AsciiRanks();
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0;; ++i) {
        if (i == common) {
            // One text ends where the other goes on with a character that weighs: the shorter first.
            if (a.size() > i && Printable(uchar(a[i])))
                return 1;
            if (b.size() > i && Printable(uchar(b[i])))
                return -1;
            break;
        }
        const uchar x = uchar(a[i]), y = uchar(b[i]);
        if (x == y && x < 0x80)
            continue;
        if (!Printable(x) || !Printable(y))
            break;
        if (rank[x] != rank[y])
            return rank[x] < rank[y] ? -1 : 1;
    }
    return Collator().compare(QString::fromUtf8(a), QString::fromUtf8(b));
}

}  // namespace base
