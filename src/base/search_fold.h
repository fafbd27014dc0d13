// Texts compared as a French speaker reads them when looking something up: case, accents and
// ligatures left aside ("e" finds "Émeric", "oe" finds "Œuvre"). The rows stay in UTF-8 and are
// folded as they are read, so a keystroke over 100,000 rows builds no text per row.
#pragma once

#include <QByteArrayView>
#include <QStringView>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// The text folded: lower case, accents and other combining marks dropped, compatibility forms
// and the ligatures œ, æ, ß spelt out. Text that is not well-formed folds as U+FFFD.
std::u32string FoldForSearch(QStringView text);
std::u32string FoldForSearch(QByteArrayView utf8);

// True when the folded UTF-8 text begins with `foldedPrefix` (FoldForSearch's result); an empty
// prefix begins every text.
bool StartsWithFolded(QByteArrayView utf8, std::u32string_view foldedPrefix);

// The folded texts compared code point by code point (<0, 0, >0), folding as they are read:
// consecutive rows of a list compared as they arrive build no text.
int CompareFolded(QByteArrayView a, QByteArrayView b);
int CompareFolded(QByteArrayView utf8, std::u32string_view folded);

// The words of a search, folded: letters and digits, split at everything else.
std::vector<std::u32string> SearchWords(QStringView text);

// True when one word of the UTF-8 text begins with the folded word: "amo" is in
// "Chanson d'amour", not in "Camomille".
bool HasWordStartingWith(QByteArrayView utf8, std::u32string_view foldedWord);

}  // namespace base
