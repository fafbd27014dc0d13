// The parts and their start-up in a process that has no widgets: a QCoreApplication, and a
// program linked without Qt Widgets or Qt Gui (the build refuses a part that needs them).
#include "app/settings.h"
#include "app/start_parts.h"
#include "base/file_rewrite.h"
#include "library/database.h"
#include "playlists/m3u_transfer.h"
#include "playlists/playlist_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(PartsWithoutWidgets, StartKeepPlaylistsAndWriteTheirFiles) {
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home.path() + "/run").toUtf8());
    qputenv("ONDELYS_AUDIO_OUTPUT", ("capture:" + home.path()).toUtf8());
    QDir().mkpath(home.path() + "/run");

    const StartReport start = StartParts();
    for (const StartProblem &problem : start.problems)
        ADD_FAILURE() << problem.title.toStdString() << ": " << problem.text.toStdString();
    ASSERT_FALSE(start.fatal);

    ASSERT_TRUE(StorePlaylist(QStringLiteral("  Matinale  ")));
    EXPECT_EQ(PlaylistNames(), QStringList{QStringLiteral("Matinale")});
    const QString m3u = home.path() + "/matinale.m3u";
    EXPECT_EQ(WriteM3uFile(QStringLiteral("Matinale"), m3u).outcome, M3uExport::Exported);
    EXPECT_EQ(ReadM3uFile(m3u), QStringList{});

    WriteSettings();
    const std::optional<QByteArray> settings = base::ReadWholeFile(SettingsFilePath());
    ASSERT_TRUE(settings);
    // Start-up put the main deck on the first card.
    EXPECT_TRUE(settings->contains("[Player]\r\nDevicePrincipal = 1\r\n")) << settings->toStdString();
    CloseLibraryDatabase();
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
