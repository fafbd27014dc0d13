// The French order of the list and the accent-blind search, as pure functions.
#include "base/french_order.h"
#include "base/search_fold.h"

#include <QCollator>
#include <QLocale>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

int Compare(const char *a, const char *b) { return Sign(base::CompareFrench(QByteArrayView(a), QByteArrayView(b))); }

TEST(FrenchOrder, NamesSortAsFrenchSpeakersSortThem) {
    const struct {
        const char *a, *b;
        int sign;
    } cases[] = {
        {"Émeric", "Zoé", -1},   // with the E's, not after the Z's as in byte order
        {"Eloi", "Émeric", -1},  // the accent weighs less than the letters
        {"Emeric", "Émeric", -1},
        {"Émeric", "Eric", -1},
        {"Odile", "Œuvre", -1},  // Œ is read o, e
        {"Œuvre", "Ophélie", -1},
        {"oeuvre", "Œuvre", -1},
        {"ca", "ça", -1},
        {"ça", "cb", -1},
        {"François", "Frank", -1},
        {"alice", "Bob", -1},  // case does not order the letters
        {"bob", "Bob", -1},    // and between equal letters, small letters first
        {"Bob", "Carole", -1},
        {"2 Be 3", "Aline", -1},  // digits before letters
        {"10 ans", "9 vies", -1},  // digit by digit
        {"Artiste 9", "Artiste 10", 1},
        {"The Beatles", "The Rolling Stones", -1},
        {"AC/DC", "Adele", -1},
        {"", "A", -1},  // an empty name first
        {"", "", 0},
        {"Zoé", "Zoé", 0},
        {"Ab", "Abc", -1},
        {"Abc", "Ab", 1},
        {"Ab", "Ab\xcc\x81", -1},  // a combining accent after the prefix
        {"Élodie", "Emma", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(Compare(c.a, c.b), c.sign);
        EXPECT_EQ(Compare(c.b, c.a), -c.sign);
    }
}

// The ASCII shortcut must give what the collator itself gives, for any mix of characters.
TEST(FrenchOrder, AgreesWithTheSystemCollatorOnMixedTexts) {
    const QCollator collator(QLocale(QLocale::French, QLocale::France));
    const QString alphabet = QString::fromUtf8(" !'&-./09:AZaz_~eEéÉèêëcçCÇœŒæoOsßZzΩжあ\u0301\t");
    QRandomGenerator random(20261216);
    for (int i = 0; i < 20000; ++i) {
        QString a, b;
        const int prefix = int(random.bounded(6));
        for (int k = 0; k < prefix; ++k)
            a += alphabet[int(random.bounded(alphabet.size()))];
        b = a;
        for (QString *s : {&a, &b})
            for (int k = int(random.bounded(4)); k > 0; --k)
                *s += alphabet[int(random.bounded(alphabet.size()))];
        SCOPED_TRACE((a + QStringLiteral(" / ") + b).toStdString());
        ASSERT_EQ(Sign(base::CompareFrench(a.toUtf8(), b.toUtf8())), Sign(collator.compare(a, b)));
    }
}

TEST(SearchFold, PrefixesMatchWithoutCaseOrAccents) {
    const struct {
        const char *row, *typed;
        bool match;
    } cases[] = {
        {"Émeric", "e", true},
        {"Émeric", "ém", true},
        {"Émeric", "EM", true},
        {"Été", "ete", true},
        {"été", "ÉTÉ", true},
        {"E\xcc\x81meric", "em", true},  // the accent as a combining mark
        {"Œuvre", "oe", true},
        {"Œuvre", "œu", true},
        {"oeuvre", "Œ", true},
        {"Ça va", "ca", true},
        {"François", "franc", true},
        {"Straße", "strass", true},
        {"Emeric", "f", false},
        {"Emeric", "emerics", false},
        {"123 Soleil", "12", true},
        {"123 Soleil", "13", false},
        {"Aline", "", true},
        {"", "", true},
        {"", "a", false},
        {"\xff", "a", false},  // not UTF-8
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.row) + " / " + c.typed);
        EXPECT_EQ(base::StartsWithFolded(QByteArrayView(c.row), base::FoldForSearch(QString::fromUtf8(c.typed))),
                  c.match);
    }
    EXPECT_EQ(base::FoldForSearch(QStringLiteral("Œuvre ÉTÉ Ça")), base::FoldForSearch(QByteArrayView("oeuvre ete ca")));
}

TEST(SearchFold, WordsBeginWordsOfTheText) {
    EXPECT_EQ(base::SearchWords(QStringLiteral("  L'Été, 2  ")), (std::vector<std::u32string>{U"l", U"ete", U"2"}));
    EXPECT_TRUE(base::SearchWords(QStringLiteral(" - ' ")).empty());
    const struct {
        const char *text, *word;
        bool found;
    } cases[] = {
        {"Chanson d'amour", "amo", true},
        {"Camomille", "amo", false},
        {"L'Été indien", "ete", true},
        {"L'Été indien", "indien", true},
        {"Le Chœur", "choeur", true},
        {"Opus 42", "42", true},
        {"Opus 142", "42", false},
        {"Amour", "amour", true},
        {"", "a", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.word);
        EXPECT_EQ(base::HasWordStartingWith(QByteArrayView(c.text), base::FoldForSearch(QString::fromUtf8(c.word))),
                  c.found);
    }
}

}  // namespace
