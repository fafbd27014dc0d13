// The texts the library's commands say when done.
#include "ui/library/library_news.h"

#include <gtest/gtest.h>

// Pins the exact French sentences that the library's commands announce. Each row of the table
// pairs a built text with the wording expected. Zero and one take the singular, as French does,
// and the plural starts at two, separately for the tracks imported and the files not found. A
// count of zero missing files adds no clause at all.
TEST(LibraryNews, Texts) {
    const struct {
        QString said, expected;
    } cases[] = {
        {ImportedNews(0), "0 morceau importé"},
        {ImportedNews(1), "1 morceau importé"},
        {ImportedNews(2), "2 morceaux importés"},
        {ImportedNews(12, 0), "12 morceaux importés"},
        {ImportedNews(12, 1), "12 morceaux importés, 1 fichier introuvable"},
        {ImportedNews(12, 2), "12 morceaux importés, 2 fichiers introuvables"},
        {ImportedNews(0, 3), "0 morceau importé, 3 fichiers introuvables"},
        {SortedNews("artist"), "Trié par artiste"},
        {SortedNews("title"), "Trié par titre"},
        {SortedNews("album"), "Trié par album"},
        {SortedNews("duration"), "Trié par durée"},
        {PlaylistCreatedNews("Matinale"), "Playlist Matinale créée"},
        {PlaylistChosenNews("Matinale", 12), "Matinale, 12 morceaux"},
        {PlaylistChosenNews("Matinale", 1), "Matinale, 1 morceau"},
        {PlaylistChosenNews("Toutes les musiques", 0), "Toutes les musiques, 0 morceau"},
    };
    // Compared as std::string so that a failure prints readable text.
    for (const auto &c : cases)
        EXPECT_EQ(c.said.toStdString(), c.expected.toStdString());
}
