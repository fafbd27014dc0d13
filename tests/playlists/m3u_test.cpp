/*
 * Checks how a playlist is written to bytes and read back into paths. Tracks go through FormatM3u,
 * whose output is compared byte for byte and also fed to ParseM3u. The reader returns paths
 * without artists or titles, so a round trip is compared with a path list. The tests share no
 * state.
 */
#include "playlists/m3u.h"

#include <gtest/gtest.h>
#include <ostream>

// gtest finds this by argument-dependent lookup, so it must sit in QString's own namespace;
// failures then show quoted text.
inline void PrintTo(const QString &text, std::ostream *out) {
    *out << '"' << text.toStdString() << '"';
}

TEST(M3uFormat, WritesTheExactBytes) {
    const std::vector<M3uTrack> tracks = {
        {QStringLiteral("Édith"), QStringLiteral("L'hymne"), QStringLiteral("/m/É/a.mp3")},
        {QString(), QStringLiteral("Intro"), QStringLiteral("/m/intro.ogg")},
    };
    // The literal is split before "dith" because d is a hex digit and would be swallowed by the
    // \x89 escape. An empty artist still leaves its separator: ", - Intro".
    EXPECT_EQ(FormatM3u(tracks), QByteArray("#EXTM3U\r\n"
                                            "#EXTINF:0,\xC3\x89" "dith - L'hymne\r\n"
                                            "/m/\xC3\x89/a.mp3\r\n"
                                            "#EXTINF:0, - Intro\r\n"
                                            "/m/intro.ogg\r\n"));
    EXPECT_EQ(FormatM3u({}), QByteArray("#EXTM3U\r\n"));
}

TEST(M3uParse, ReadsWhatItWrites) {
    const std::vector<M3uTrack> tracks = {
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("/m/x y.mp3")},
        {QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("/m/x y.mp3")},
        {QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("/m/日本.ogg")},
    };
    // A path listed twice comes back twice, in order; the folder plays no part because the paths
    // are absolute.
    EXPECT_EQ(ParseM3u(FormatM3u(tracks), QStringLiteral("/lists")),
              (QStringList{QStringLiteral("/m/x y.mp3"), QStringLiteral("/m/x y.mp3"), QStringLiteral("/m/日本.ogg")}));
}

TEST(M3uParse, LinesCommentsAndSpaces) {
    // Relative entries get their backslashes turned into slashes and their dot segments resolved,
    // so ../c.mp3 from /lists gives /c.mp3; absolute, URL and drive entries keep their text.
    const struct {
        const char *name;
        QByteArray bytes;
        QStringList paths;
    } cases[] = {
        {"LF, CR and CR LF endings", QByteArray("/a.mp3\n/b.mp3\r/c.mp3\r\n/d.mp3"),
         {"/a.mp3", "/b.mp3", "/c.mp3", "/d.mp3"}},
        {"comments and blank lines", QByteArray("#EXTM3U\r\n   \r\n#EXTINF:12,x - y\r\n  # not a path\r\n\r\n/a.mp3\r\n"),
         {"/a.mp3"}},
        {"spaces stripped, tabs kept", QByteArray("   /a b.mp3  \r\n/c.mp3\t\r\n"), {"/a b.mp3", "/c.mp3\t"}},
        {"byte-order mark dropped", QByteArray("\xEF\xBB\xBF/a.mp3\r\n"), {"/a.mp3"}},
        {"byte-order mark before the header", QByteArray("\xEF\xBB\xBF#EXTM3U\r\n/a.mp3\r\n"), {"/a.mp3"}},
        {"Latin-1 file", QByteArray("#EXTM3U\r\n/m/Chanson d'\xE9t\xE9.mp3\r\n"), {"/m/Chanson d'été.mp3"}},
        {"UTF-8 file", QByteArray("/m/Chanson d'\xC3\xA9t\xC3\xA9.mp3"), {"/m/Chanson d'été.mp3"}},
        {"relative paths resolved against the list's folder",
         QByteArray("a.mp3\r\nsub/b.mp3\r\n../c.mp3\r\nsub\\win\\d.mp3\r\n./e.mp3\r\n"),
         {"/lists/a.mp3", "/lists/sub/b.mp3", "/c.mp3", "/lists/sub/win/d.mp3", "/lists/e.mp3"}},
        {"absolute paths, URLs and drive paths as written",
         QByteArray("/abs/../x.mp3\r\nhttp://radio.example/stream\r\nC:\\Music\\a.mp3\r\n"),
         {"/abs/../x.mp3", "http://radio.example/stream", "C:\\Music\\a.mp3"}},
        {"empty file", QByteArray(), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseM3u(c.bytes, QStringLiteral("/lists")), c.paths);
    }
}
