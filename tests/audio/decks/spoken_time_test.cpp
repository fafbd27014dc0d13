#include "audio/spoken_time.h"
#include "audio/track_news.h"

#include <gtest/gtest.h>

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
