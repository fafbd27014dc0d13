// The station directory, the favourites file and the stream titles, as text in and values out.
#include "radio/favourites_file.h"
#include "radio/station_directory.h"
#include "radio/station_results.h"
#include "radio/stream_error.h"
#include "ondelys_audio.h"
#include "radio/stream_title.h"

#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Two countries share the name France and both have an Inter, with different addresses, so a
// lookup shows which entry won. The entries with a number, a string or nothing where a name, list
// or address belongs must be skipped without failing the whole parse.
const QByteArray kDirectory = R"([
  {"pays": "France", "radios": [{"nom": "Inter", "url": "http://a/inter"}, {"nom": "Culture", "url": "http://a/culture"}]},
  {"pays": "Belgique", "radios": []},
  {"pays": "France", "radios": [{"nom": "Inter", "url": "http://b/inter"}, {"nom": "Musique", "url": "http://b/musique"}]},
  {"pays": 12, "radios": [{"nom": "Sans pays", "url": "http://c"}]},
  {"radios": "pas une liste"},
  {"pays": "Suisse", "radios": [{"nom": 5, "url": "http://d"}, {"nom": "Sans adresse"}, {"nom": "Couleur 3", "url": "http://e"}]}
])";

TEST(StationDirectory, ListsCountriesAndStationsInFileOrder) {
    // The mark is joined on at run time to show that a directory saved with one still parses; the
    // next test parses the same bytes without it.
    const std::optional<StationDirectory> d = ParseStationDirectory(QByteArray("\xEF\xBB\xBF") + kDirectory);
    // Stops the test here, since dereferencing an empty optional below would be undefined
    // behaviour.
    ASSERT_TRUE(d);
    // Duplicates stay; entries without a name are not listed as blank rows.
    EXPECT_EQ(CountryNames(*d), QStringList({"France", "Belgique", "France", "Suisse"}));
    // The first country of the name is the one listed.
    EXPECT_EQ(StationNames(*d, "France"), QStringList({"Inter", "Culture"}));
    // A country with an empty list is still listed above and simply has no stations.
    EXPECT_EQ(StationNames(*d, "Belgique"), QStringList());
    // Of the three Swiss entries, one has a number for a name and one has no address, which leaves
    // Couleur 3.
    EXPECT_EQ(StationNames(*d, "Suisse"), QStringList({"Couleur 3"}));
    // Country names are matched with their case, so an unknown spelling gives an empty list, not
    // an error.
    EXPECT_EQ(StationNames(*d, "france"), QStringList());
}

TEST(StationDirectory, FindsTheFirstStationOfThatNameInTheCountriesOfThatName) {
    const StationDirectory d = *ParseStationDirectory(kDirectory);
    // Both French lists have an Inter; the earlier one in the file wins, so the answer is a/inter
    // and not b/inter.
    EXPECT_EQ(FindStationUrl(d, "France", "Inter"), QString("http://a/inter"));
    // Not in the first "France", found in the second.
    EXPECT_EQ(FindStationUrl(d, "France", "Musique"), QString("http://b/musique"));
    // The search stays inside countries of the given name: Inter exists, but not under Belgique. A
    // miss is nullopt, distinct from an empty address.
    EXPECT_EQ(FindStationUrl(d, "Belgique", "Inter"), std::nullopt);
    EXPECT_EQ(FindStationUrl(d, "France", "inter"), std::nullopt);
    EXPECT_EQ(FindStationUrl(d, "France", ""), std::nullopt);
}

// Parsing and being worth keeping are separate answers. A JSON object parses to an empty
// directory, yet IsStationDirectory refuses it, so a caller that stores a download has to ask the
// second question; a successful parse is not enough.
TEST(StationDirectory, OnlyAJsonArrayIsADirectoryWorthKeeping) {
    struct Case {
        QByteArray body;
        bool parses;
        bool keep;
    };
    const Case cases[] = {
        {"[]", true, true},
        {"\xEF\xBB\xBF[]", true, true},
        {"{\"pays\": \"France\"}", true, false},
        {"<html><body>404 Not Found</body></html>", false, false},
        {"[{\"pays\": \"France\"", false, false},
        {"", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        const std::optional<StationDirectory> d = ParseStationDirectory(c.body);
        EXPECT_EQ(d.has_value(), c.parses);
        if (d) {
            // The bodies that parse in this table name no country, the object included, so the
            // result must be empty.
            EXPECT_TRUE(d->empty());
        }
        EXPECT_EQ(IsStationDirectory(c.body), c.keep);
    }
}

// The served bytes are reduced to a version first, then compared with the stored text. Blanks,
// line ends and a byte-order mark around the version do not count, but a blank inside does: "1 2"
// differs from "12". Text after a NUL is dropped.
TEST(StationDirectory, VersionsDifferOnlyByWhatTheySay) {
    struct Case {
        QByteArray served;  // radioversion.txt as it came
        QString stored;     // what the radio settings file holds
        QString version;    // what is kept of the served text
        bool same;
    };
    // The length 9 is given explicitly because a plain literal would stop at the NUL and never
    // test what follows it. The mark and the "1" are separate literals, as 1 is a hex digit and
    // would extend the \xBF escape.
    const Case cases[] = {
        {"1", "1", "1", true},
        {"1\n", "1", "1", true},
        {"1\r\n", "1", "1", true},
        {" \t1 \n", "1", "1", true},
        {"1", " 1\n", "1", true},
        {"2026-12-15\n", "2026-12-15", "2026-12-15", true},
        {QByteArray("1\0garbage", 9), "1", "1", true},
        {"\xEF\xBB\xBF" "1\r\n", "1", "1", true},
        {"\xEF\xBB\xBF\xEF\xBB\xBF" "1", "\xEF\xBB\xBF" "1", "1", true},
        {"2\n", "1", "2", false},
        {"1 2", "1", "1 2", false},
        {"1 2", "12", "1 2", false},
        {"1", "", "1", false},
        {"\n", "", "", true},
        {"", "1", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.served.toStdString() + " / " + c.stored.toStdString());
        EXPECT_EQ(ServedDirectoryVersion(c.served), c.version);
        // The stored side is passed raw, so SameDirectoryVersion has to ignore its surrounding
        // blanks itself: " 1\n" equals "1".
        EXPECT_EQ(SameDirectoryVersion(ServedDirectoryVersion(c.served), c.stored), c.same);
    }
}

TEST(FavouritesFile, ReadsOnlyAnArrayWithoutByteOrderMark) {
    EXPECT_TRUE(ParseFavourites("[]"));
    EXPECT_TRUE(ParseFavourites(" \t\r\n[ ]\r\n"));
    // Stricter than the station directory, which accepts both a leading mark and a top-level
    // object.
    EXPECT_FALSE(ParseFavourites("\xEF\xBB\xBF[]"));
    EXPECT_FALSE(ParseFavourites("{}"));
    EXPECT_FALSE(ParseFavourites(""));
    EXPECT_FALSE(ParseFavourites("[{\"nom\": \"A\""));
}

TEST(FavouritesFile, KeepsWhatItDoesNotReadAndAppendsAtTheEnd) {
    // The second entry has wrong types in both fields. It must stay in the array and read as empty
    // text, so that the indexes of later entries do not shift.
    const QJsonArray read = *ParseFavourites(
        R"([{"nom": "FIP", "url": "http://fip", "note": "matin"}, {"nom": 3, "url": ["x"]}])");
    EXPECT_EQ(FavouriteAt(read, 0).name, "FIP");
    EXPECT_EQ(FavouriteAt(read, 1).name, "");
    EXPECT_EQ(FavouriteAt(read, 1).url, "");

    // Adding works on the parsed array, not on a list rebuilt from name and address, which is how
    // the unread "note" key survives the save.
    const QByteArray saved = FormatFavourites(WithFavourite(read, {"Mouv'", "http://mouv"}));
    EXPECT_TRUE(saved.contains("\n    {"));  // pretty-printed
    const QJsonArray again = *ParseFavourites(saved);
    // The malformed entry is counted too: two read plus one added makes three, and the new one
    // sits at index 2.
    ASSERT_EQ(again.size(), 3);
    EXPECT_EQ(again.at(0).toObject().value("note").toString(), "matin");
    EXPECT_EQ(FavouriteAt(again, 2).name, "Mouv'");
    EXPECT_EQ(FavouriteAt(again, 2).url, "http://mouv");
}

TEST(FavouritesFile, AFoundStationKeepsItsCodecAndIdAndOlderEntriesReadAsBefore) {
    const QJsonArray read = *ParseFavourites(R"([{"nom": "Ancien", "url": "http://a"}])");
    // Entries saved without a codec or id must still load, with empty text for both.
    EXPECT_EQ(FavouriteAt(read, 0).codec, "");
    EXPECT_EQ(FavouriteAt(read, 0).id, "");
    // The inner call runs first, so FIP lands at index 1 and B at index 2, after the entry already
    // there.
    const QJsonArray saved = *ParseFavourites(
        FormatFavourites(WithFavourite(WithFavourite(read, {"FIP", "http://fip/hifi.aac", "AAC", "uuid-1"}), {"B", "http://b"})));
    ASSERT_EQ(saved.size(), 3);
    EXPECT_EQ(FavouriteAt(saved, 1).url, "http://fip/hifi.aac");
    EXPECT_EQ(FavouriteAt(saved, 1).codec, "AAC");
    EXPECT_EQ(FavouriteAt(saved, 1).id, "uuid-1");
    // One added by hand is written as older versions wrote it.
    EXPECT_EQ(saved.at(2).toObject().keys(), QStringList({"nom", "url"}));
}

TEST(StationResults, ListsStationsThatPlayWithWhatTheDirectoryKnows) {
    // Seven elements go in and two come out. Cassée failed its last check, Sans adresse has no
    // address, one object has no name, and 4 and "x" are not objects. Texte has no lastcheckok at
    // all and is kept: a missing check does not count as a failed one.
    const std::optional<std::vector<FoundStation>> found = ParseStationResults(R"([
      {"stationuuid": "u1", "name": " FIP ", "url": "http://fip.pls", "url_resolved": "http://fip/mp3", "codec": "MP3",
       "bitrate": 128, "country": "France", "countrycode": "fr", "language": "french", "tags": "jazz", "hls": 0,
       "lastcheckok": 1, "votes": 10, "clickcount": 500},
      {"stationuuid": "u2", "name": "Cassée", "url": "http://x", "lastcheckok": 0},
      {"name": "Sans adresse", "url": "", "url_resolved": ""},
      {"name": "Texte", "url": "http://t", "bitrate": "96", "hls": true, "countrycode": "BE", "clickcount": -3},
      {"url": "http://sans-nom"}, 4, "x"])");
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 2u);
    const FoundStation &fip = (*found)[0];
    EXPECT_EQ(fip.name, "FIP");
    // The resolved address is preferred to the playlist address; the second station has none and
    // falls back to url.
    EXPECT_EQ(fip.playUrl(), "http://fip/mp3");
    EXPECT_EQ(fip.countryCode, "FR");
    EXPECT_EQ(fip.clickCount, 500);
    const FoundStation &text = (*found)[1];
    EXPECT_EQ(text.playUrl(), "http://t");
    // Numbers may arrive as strings and flags as booleans: "96" reads as 96 and true counts as
    // hls.
    EXPECT_EQ(text.bitrate, 96);
    EXPECT_TRUE(text.hls);
    // A negative count of -3 is raised to 0.
    EXPECT_EQ(text.clickCount, 0);
    EXPECT_EQ(text.country, "BE");  // no name written: its code
    for (const char *bad : {"", "{}", "[{\"name\": ", "\"text\""})
        EXPECT_FALSE(ParseStationResults(bad)) << bad;
}

TEST(StationResults, RowsAndCountsAreReadAsTheUserHearsThem) {
    struct Case {
        FoundStation station;
        QString row;
    };
    // The parts are name, country, then codec and bitrate together, and an absent part takes its
    // separator with it. The codec is put in capitals, so "mp3" at 128 reads "MP3 128 kbit/s".
    const Case cases[] = {
        {{.name = "FIP", .codec = "mp3", .bitrate = 128, .country = "France"}, "FIP, France, MP3 128 kbit/s"},
        {{.name = "Sans débit", .codec = "AAC", .country = "Belgium"}, "Sans débit, Belgium, AAC"},
        {{.name = "Nue"}, "Nue"},
        {{.name = "Débit seul", .bitrate = 64}, "Débit seul, 64 kbit/s"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ResultRowText(c.station), c.row);
    // Zero has its own wording, and one takes the singular.
    EXPECT_EQ(ResultCountText(0), "Aucune station");
    EXPECT_EQ(ResultCountText(1), "1 station");
    EXPECT_EQ(ResultCountText(23), "23 stations");
}

TEST(StationResults, RequestsHideBrokenStationsPutThePopularFirstAndEncodeWhatWasTyped) {
    // Empty filters are left out of the query altogether; the fixed parameters follow in a set
    // order, as the path is compared as text.
    EXPECT_EQ(StationSearchPath({"jazz", "", "", ""}),
              "/json/stations/search?name=jazz&hidebroken=true&order=clickcount&reverse=true&offset=0&limit=100");
    // Typed characters with a meaning in a query must be escaped: a bare & would end the name, #
    // would start a fragment and + could be read as a space. The é becomes its two UTF-8 bytes,
    // %C3%A9.
    EXPECT_EQ(StationSearchPath({"R&B #1 été+", "FR", "french", "soul"}),
              "/json/stations/search?name=R%26B%20%231%20%C3%A9t%C3%A9%2B&countrycode=FR&language=french&tag=soul"
              "&hidebroken=true&order=clickcount&reverse=true&offset=0&limit=100");
    // Slashes in the id are escaped as well, which keeps it a single path segment.
    EXPECT_EQ(StationClickPath("96/../x?y"), "/json/url/96%2F..%2Fx%3Fy");
    // Facets without a name or with no stations are dropped, leaving France and jazz. The country
    // code is put in capitals and the count "12" is read from a string.
    const std::optional<std::vector<Facet>> facets = ParseFacets(
        R"([{"name": "France", "iso_3166_1": "fr", "stationcount": 3000}, {"name": "", "stationcount": 2},
            {"name": "Vide", "stationcount": 0}, {"name": "jazz", "stationcount": "12"}])");
    ASSERT_TRUE(facets);
    ASSERT_EQ(facets->size(), 2u);
    EXPECT_EQ((*facets)[0].code, "FR");
    EXPECT_EQ((*facets)[1].stationCount, 12);
    EXPECT_FALSE(ParseFacets("{}"));
}

// Qt keeps a member name's leading U+FEFF when it reads but not when it writes: the
// favourites are read as the next save will write them.
TEST(FavouritesFile, ReadsAsItWillBeSaved) {
    // The key is "url" behind a byte-order mark. Without settling on reading, the address would be
    // missing now and appear after the next save.
    const QJsonArray read = *ParseFavourites("[{\"nom\": \"A\", \"\xEF\xBB\xBFurl\": \"http://a\"}]");
    EXPECT_EQ(FavouriteAt(read, 0).url, "http://a");
    EXPECT_EQ(*ParseFavourites(FormatFavourites(read)), read);
    // Qt takes one mark away a save: a name made of them settles in as many.
    const QByteArray bom = "\xEF\xBB\xBF";
    // Two marks need two rounds to disappear, and the parsed value must already be the one that
    // further saves leave unchanged.
    const QJsonArray settled = *ParseFavourites("[{\"" + bom + bom + "\": 4, \"nom\": \"B\"}]");
    EXPECT_EQ(*ParseFavourites(FormatFavourites(settled)), settled);
    // Six marks are beyond what the reading settles, and the whole text is refused.
    EXPECT_FALSE(ParseFavourites("[{\"" + bom.repeated(6) + "nom\": \"C\"}]"));
}

TEST(StreamTitle, ExtractsWhatIsPlaying) {
    // A title ends at a quote followed by a semicolon, so the apostrophe in L'été does not cut it;
    // without that ending it runs to the end of the text. Blank titles give the "En cours..."
    // text, and line breaks collapse to one space. The ad marker matches in either case, even
    // outside a title, while the StreamTitle key itself must have its capitals.
    const std::pair<QString, QString> cases[] = {
        {"StreamTitle='Artist - Song';StreamUrl='';", "Artist - Song"},
        {"StreamTitle='';", "En cours..."},
        {"StreamTitle='   ';", "En cours..."},
        {"StreamTitle='  Deux\r\nlignes  ';", "Deux lignes"},
        {"StreamTitle='Sans fin", "Sans fin"},
        {"StreamTitle='A';StreamTitle='B';", "A"},
        {"StreamTitle='L'été';", "L'été"},
        {"StreamTitle='AdBreak';", "Pas D'infos disponibles..."},
        {"streamtitle='x';ADBREAK", "Pas D'infos disponibles..."},
        {"streamtitle='x';", ""},
        {"icy-name:Radio", ""},
        {"", ""},
    };
    for (const auto &[raw, title] : cases)
        EXPECT_EQ(ExtractStreamTitle(raw), title) << raw.toStdString();
    // This handles just the spelling with a space; nullopt for the usual one tells it apart from
    // an empty title.
    EXPECT_EQ(SpacedStreamTitle("Stream Title='Caché';"), QString("Caché"));
    EXPECT_EQ(SpacedStreamTitle("StreamTitle='Montré';"), std::nullopt);
}

TEST(StreamTitle, ReadsUtf8AndFallsBackToLatin1) {
    EXPECT_EQ(DecodeTitleBytes("StreamTitle='\xC3\xA9t\xC3\xA9';"), QString("StreamTitle='été';"));
    EXPECT_EQ(DecodeTitleBytes("StreamTitle='\xE9t\xE9';"), QString("StreamTitle='été';"));
    // The length 12 counts the NUL and the two bytes of è; decoding stops at the NUL.
    EXPECT_EQ(DecodeTitleBytes(QByteArray("avant\0après", 12)), QString("avant"));
    // Input is bounded at 1000 bytes, and each a is one character, hence 1000.
    EXPECT_EQ(DecodeTitleBytes(QByteArray(1500, 'a')).size(), 1000);
}

TEST(StreamTitle, AUtf8TitleCutInsideACharacterKeepsWhatIsWhole) {
    // Whether a broken byte is a cut character or a Latin-1 letter depends on the rest. \xC3
    // before the quote is dropped when a whole é stands elsewhere, and \xE2\x80 is dropped because
    // a lead byte has a continuation after it; a lone \xE9 with neither sign is é in Latin-1.
    const struct {
        QByteArray raw;
        const char *shown;  // UTF-8
    } cases[] = {
        // Cut by the station inside the last "é", after a whole one.
        {"StreamTitle='Titre \xC3\xA9t\xC3';", "StreamTitle='Titre ét';"},
        // Cut inside a character of three bytes, then of four, with nothing else to say UTF-8.
        {"StreamTitle='Tr\xE2\x80';", "StreamTitle='Tr';"},
        {"StreamTitle='Note \xF0\x9F\x8E';", "StreamTitle='Note ';"},
        // Cut in the middle, the rest whole.
        {"StreamTitle='a\xC3 \xC3\xA0 b';", "StreamTitle='a à b';"},
        // Cut by our bound of 1000 bytes, inside the character that crosses it.
        {QByteArray(998, 'a') + "\xE2\x82\xAC", nullptr},
        // Latin-1 stays Latin-1: a letter before a blank or the end is no cut character.
        {"StreamTitle='Caf\xE9 cr\xE8me';", "StreamTitle='Café crème';"},
        {"StreamTitle='Beyonc\xE9';", "StreamTitle='Beyoncé';"},
        // A byte that is no part of UTF-8 at all.
        {"StreamTitle='\xC3\xA9\xFF';", "StreamTitle='Ã©ÿ';"},
    };
    for (const auto &c : cases) {
        // A null pointer marks the bounded case: 998 letters and a three-byte character make 1001
        // bytes, the bound leaves two of those three, and the incomplete character is dropped,
        // leaving 998.
        const QString expected = c.shown ? QString::fromUtf8(c.shown) : QString(998, QLatin1Char('a'));
        EXPECT_EQ(DecodeTitleBytes(c.raw), expected) << c.raw.toStdString();
    }
}

}  // namespace

TEST(StreamError, KeepsTheCodeAndSaysWhyInWords) {
    // Codes that share a wording, such as 8 and 23, stay distinguishable because the number is
    // always in the text. A code without words ends right after its number, with no empty
    // brackets.
    const std::pair<int, const char *> cases[] = {
        {AUDIO_ERROR_TIMEOUT, "Erreur Flux : 40 (la station ne répond pas)"},
        {AUDIO_ERROR_OPEN, "Erreur Flux : 2 (station injoignable, connexion refusée ou adresse introuvable)"},
        {AUDIO_ERROR_FORMAT, "Erreur Flux : 41 (le flux de la station est illisible)"},
        {AUDIO_ERROR_MEMORY, "Erreur Flux : 1 (mémoire insuffisante)"},
        {AUDIO_ERROR_NOT_INIT, "Erreur Flux : 8 (sortie audio indisponible)"},
        {AUDIO_ERROR_DEVICE, "Erreur Flux : 23 (sortie audio indisponible)"},
        {AUDIO_ERROR_PARAMETER, "Erreur Flux : 20 (adresse du flux invalide)"},
        // A code without words keeps the bare text.
        {AUDIO_ERROR_UNKNOWN, "Erreur Flux : -1"},
        {77, "Erreur Flux : 77"},
    };
    for (const auto &[code, text] : cases)
        EXPECT_EQ(StreamErrorText(code), QString::fromUtf8(text)) << code;
}
