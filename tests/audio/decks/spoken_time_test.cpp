/*
 * Tables of inputs and expected French or file-based texts pin down the wording of SpokenTime,
 * SpokenDuration and TrackNews. Each test walks its table and compares the returned QString,
 * converted to UTF-8, with the literal. A mismatch prints the input, so the failing row can be
 * found, and the remaining rows still run.
 */
#include "audio/spoken_time.h"
#include "audio/track_news.h"

#include <gtest/gtest.h>
#include <limits>

// The last unit goes unnamed only when minutes lead: 125 gives "2 minutes 5", but 3725 names all
// three units. Zero units are skipped, so 7201 has no minutes, and negatives read as zero.
TEST(SpokenTime, SecondsInFrenchWords) {
    const struct {
        long long seconds;
        const char *words;
    } cases[] = {{0, "0 seconde"},
                 {1, "1 seconde"},
                 {45, "45 secondes"},
                 {59, "59 secondes"},
                 {60, "1 minute"},
                 {61, "1 minute 1"},
                 {80, "1 minute 20"},
                 {120, "2 minutes"},
                 {125, "2 minutes 5"},
                 {3599, "59 minutes 59"},
                 {3600, "1 heure"},
                 {3660, "1 heure 1 minute"},
                 {3725, "1 heure 2 minutes 5 secondes"},
                 {7201, "2 heures 1 seconde"},
                 {-4, "0 seconde"}};
    for (const auto &c : cases)
        EXPECT_EQ(SpokenTime(c.seconds).toStdString(), c.words) << c.seconds;
}

// Here 125 keeps its final "secondes". The sign is settled before the fraction: 0.4 is under a
// second, while -0.4 is zero. Huge finite values are capped: the 1e300 row spells out exactly 1e15
// seconds.
TEST(SpokenDuration, EveryUnitNamedAndNoClockText) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double seconds;
        const char *words;
    } cases[] = {{0, "0 seconde"},
                 {0.4, "moins d'une seconde"},
                 {1, "1 seconde"},
                 {1.9, "1 seconde"},  // truncated, as the time display counts
                 {45, "45 secondes"},
                 {59, "59 secondes"},
                 {60, "1 minute"},
                 {61, "1 minute 1 seconde"},
                 {125, "2 minutes 5 secondes"},
                 {3599, "59 minutes 59 secondes"},
                 {3600, "1 heure"},
                 {3661, "1 heure 1 minute 1 seconde"},
                 {3720, "1 heure 2 minutes"},
                 {7205, "2 heures 5 secondes"},
                 {100 * 3600.0, "100 heures"},
                 {-4, "0 seconde"},
                 {-0.4, "0 seconde"},
                 {nan, "durée inconnue"},
                 {std::numeric_limits<double>::infinity(), "durée inconnue"},
                 {1e300, "277777777777 heures 46 minutes 40 secondes"}};
    for (const auto &c : cases)
        EXPECT_EQ(SpokenDuration(c.seconds).toStdString(), c.words) << c.seconds;
}

// The title decides: without one the artist is dropped and the file name stands alone. An artist
// of only a space counts as empty, so no dangling dash appears.
TEST(TrackNews, ArtistAndTitleElseWhatTheFileIsCalled) {
    const struct {
        const char *artist;
        const char *title;
        const char *path;
        const char *news;
    } cases[] = {{"Emeric", "Quatre", "/music/d.mp3", "Emeric – Quatre"},
                 {"", "Quatre", "/music/d.mp3", "Quatre"},
                 {"Emeric", "", "/music/d.mp3", "d.mp3"},
                 {"", "", "/music/sans tags.wav", "sans tags.wav"},
                 {" ", "Quatre", "/music/d.mp3", "Quatre"}};
    for (const auto &c : cases)
        EXPECT_EQ(TrackNews(QString::fromUtf8(c.artist), QString::fromUtf8(c.title), QString::fromUtf8(c.path))
                      .toStdString(),
                  c.news)
            << c.path;
}
