// The files the player is started with (`ondelys FILE...`): audio files join the library
// and the first one plays on the main card; anything else is left aside.
#include "deck_fixture.h"

#include "audio/player_state.h"
#include "main_window_fixture.h"
#include "toolkit/controls.h"
#include "ui/shell/ids.h"
#include "ui/shell/run_player.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

using namespace decks;
using namespace std::chrono_literals;

namespace {

class StartFilesTest : public DeckTest {};

TEST_F(StartFilesTest, AudioFilesJoinTheLibraryAndTheFirstPlaysOnTheMainCard) {
    // The level marks the file: 0.5 on the left channel is the first, 0.25 the second.
    const QString first = MakeRamp(QStringLiteral("start-first.wav"), 0.5, 20);
    const QString second = MakeRamp(QStringLiteral("start-second.wav"), 0.25, 20);
    const QString notes = MakeGarbage(QStringLiteral("start-notes.txt"));
    const QString missing = QFileInfo(first).dir().filePath(QStringLiteral("start-missing.mp3"));
    // Taken before the files are opened, so that the search below skips sound captured earlier.
    const int64_t from = Captured(kMainDevice).frames();

    // A relative name is taken from the folder the player was started in.
    const QString startedIn = QDir::currentPath();
    // The current folder belongs to the whole process, so it is put back right after the call.
    ASSERT_TRUE(QDir::setCurrent(QFileInfo(first).path()));
    // The missing file and the text file stand between the two tracks, so the second is listed
    // only if they do not stop the rest.
    OpenStartFiles({QStringLiteral("start-first.wav"), missing, notes, second});
    QDir::setCurrent(startedIn);

    EXPECT_EQ(tk::ControlText(ids::NowPlayingField), QStringLiteral("start-first.wav"));
    // The tracks may be listed some turns later. The two absence checks below mean something only
    // once both are there.
    ASSERT_TRUE(RunTurnsUntil([&] { return LibraryRow(first) >= 0 && LibraryRow(second) >= 0; }, 10s))
        << "both tracks are listed in the library";
    EXPECT_EQ(LibraryRow(notes), -1);
    EXPECT_EQ(LibraryRow(missing), -1);
    RunTurns(700ms);
    const Capture main = Captured(kMainDevice);
    const int64_t start = main.find(from, [](float l, float r) { return l != 0.0f || r != 0.0f; });
    ASSERT_GE(start, 0) << "nothing on the main card";
    EXPECT_NEAR(main.left(start), 0.5f, 1e-4f) << "the first file plays, not the second";
    EXPECT_NEAR(main.rampSeconds(start), 0.0, 1e-6) << "from its start";
    // The cue card is searched from its first frame for the first file's level, which must not be
    // there.
    EXPECT_EQ(Captured(kCueDevice).find(0, [](float l, float) { return std::fabs(l - 0.5f) < 1e-4f; }), -1);
}

TEST_F(StartFilesTest, NothingToPlayPlaysNothingAndSaysSoOnlyWhenFilesWereNamed) {
    const QString notes = MakeGarbage(QStringLiteral("start-other-notes.txt"));
    const QString missing = QDir::temp().filePath(QStringLiteral("ondelys-start-missing.wav"));
    // Garbage under an audio extension is reported as unreadable, while the text file beside a
    // missing one adds no message of its own.
    const QString noSound = MakeGarbage(QStringLiteral("start-no-sound.mp3"));
    const struct {
        QStringList arguments;
        const char *told;  // the box's text, none when nothing is said
    } cases[] = {
        {{}, nullptr},
        {{missing}, "Fichier introuvable"},
        {{notes, missing}, "Fichier introuvable"},
        {{noSound}, "Fichier illisible"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        test::DialogScript script;
        // With no arguments no message is scripted, since starting without files is not an error.
        if (c.told)
            script.message(QStringLiteral("Erreur"), QString::fromUtf8(c.told));
        OpenStartFiles(c.arguments);
        // Whatever was said, the main player must be left with no channel.
        EXPECT_EQ(player().main.channel, 0u);
    }
}

}  // namespace
