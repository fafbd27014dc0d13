/*
 * Checks the settings file against the process-wide state it is written from and read into. The
 * usual path is to set the state, write, compare the bytes, overwrite the state with other values,
 * then read and compare again. Optional groups appear only for choices that differ from their
 * defaults, so files without them must come back byte for byte. Each fixture test has a data
 * folder of its own.
 */
#include "app/settings.h"
#include "app/display_options.h"
#include "app/speech_options.h"
#include "app/window_shape.h"
#include "audio/player_state.h"
#include "audio/track_marks.h"
#include "radio/radio_settings.h"
#include "radio/radio_state.h"
#include "base/os_services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// GoogleTest builds a new fixture for each test, so `dir` is a new empty folder each time and is
// deleted afterwards.
class SettingsFile : public testing::Test {
protected:
    // The state outlives a test, so what the last one left is reset here. The automix choices are
    // not among these: a test that changes them has to put them back.
    void SetUp() override {
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
        player() = PlayerState{};
        radio() = RadioState{};
        speechOptions() = SpeechOptions{};
        displayOptions() = DisplayOptions{};
        keptWindowShape() = KeptWindowShape{};
    }
    // The marker tells a file that is absent from one that is empty when a comparison fails.
    static QByteArray Contents() {
        QFile f(SettingsFilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // A failed ASSERT leaves only this function, and the calling test runs on. The file is flushed
    // and closed as `f` goes out of scope.
    static void Put(const QByteArray &bytes) {
        QDir().mkpath(base::DataFolder());
        QFile f(SettingsFilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir dir;
};

TEST_F(SettingsFile, FirstWriteCreatesTheFolderAndTheSevenLines) {
    player().main.device = player().cue.device = -1;
    WriteSettings();
    // The seven lines are two group headings and five keys, the empty line not counted. With the
    // other choices at their defaults, no further group follows.
    EXPECT_EQ(Contents().toStdString(),
              "\xEF\xBB\xBF\r\n[Player]\r\nDevicePrincipal = -1\r\nDevicePreecoute = -1\r\n"
              "MasterVolume = 1.000000\r\nPreecoute = 1.000000\r\n[RadioPlayer]\r\nmasterradiovolume = 1.000000\r\n");
}

TEST_F(SettingsFile, RoundTripKeepsValuesRoundedToSixDecimals) {
    player().main.device = 2;
    player().cue.device = 1;
    player().main.volume = 0.95f;
    // The seventh decimal is lost: the file holds 0.123457, which is what the read below must
    // give.
    player().cue.volume = 0.1234567f;
    radio().volume = 0.05f;
    WriteSettings();
    EXPECT_TRUE(Contents().contains("MasterVolume = 0.950000\r\n"));
    // Cleared so that the values compared below can come only from the file.
    player() = PlayerState{};
    radio() = RadioState{};
    ReadSettings();
    EXPECT_EQ(player().main.device, 2);
    EXPECT_EQ(player().cue.device, 1);
    EXPECT_FLOAT_EQ(player().main.volume, 0.95f);
    EXPECT_FLOAT_EQ(player().cue.volume, 0.123457f);
    EXPECT_FLOAT_EQ(radio().volume, 0.05f);
}

TEST_F(SettingsFile, MissingKeysTakeTheirDefaultsAndAMissingFileChangesNothing) {
    player().main.device = -1;
    player().main.volume = 0.3f;
    ReadSettings();  // no file yet
    EXPECT_EQ(player().main.device, -1);
    EXPECT_FLOAT_EQ(player().main.volume, 0.3f);

    // Three fallbacks in one file: a missing device reads as 0, a missing volume as 1, and a
    // volume that is present but not a number as 0.
    Put("[player]\r\nMasterVolume = junk\r\n");
    ReadSettings();
    EXPECT_EQ(player().main.device, 0);  // missing device keys read as 0, not -1
    EXPECT_EQ(player().cue.device, 0);
    EXPECT_FLOAT_EQ(player().main.volume, 0.0f);
    EXPECT_FLOAT_EQ(player().cue.volume, 1.0f);
    EXPECT_FLOAT_EQ(radio().volume, 1.0f);
}

TEST_F(SettingsFile, HandEditedJunkIsReadWithoutHarm) {
    // The length is passed because the bytes hold a zero, at which a plain C string would end.
    Put(QByteArray("garbage\x00\xFF\r\n[Player]\r\nDevicePrincipal = 123456789012345\r\n"
                   "MasterVolume = +Infinity\r\nPreecoute = NaN\r\n[Player]\r\n", 105));
    ReadSettings();
    // 123456789012345 is beyond int and stops at its maximum.
    EXPECT_EQ(player().main.device, INT_MAX);
    EXPECT_TRUE(std::isinf(player().main.volume));
    EXPECT_TRUE(std::isnan(player().cue.volume));
    // Infinity and NaN are neither corrected on reading nor lost on writing.
    WriteSettings();
    EXPECT_TRUE(Contents().contains("MasterVolume = +Infinity\r\nPreecoute = NaN\r\n"));
}

TEST_F(SettingsFile, RewritesOnlyWhenTheContentDiffersAndDropsHandAddedLines) {
    WriteSettings();
    const QString path = SettingsFilePath();
    // The inode number tells a file left alone from one replaced by another of the same name.
    struct stat before {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &before), 0);
    WriteSettings();
    struct stat after {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino) << "an unchanged file must not be rewritten";

    QByteArray withComment = Contents() + "; mine\r\n";
    // Put opens the existing file and truncates it, which keeps the inode, so the change seen
    // below comes from WriteSettings.
    Put(withComment);
    WriteSettings();
    EXPECT_FALSE(Contents().contains("; mine"));
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino) << "a changed file is replaced by a renamed new one";
    // No temporary file stays behind in the folder.
    EXPECT_EQ(QDir(base::DataFolder()).entryList(QDir::Files), QStringList{"Ondelys.ini"});
}

TEST_F(SettingsFile, AFileFromBeforeTheSpeechChoicesReadsAndWritesBackByteForByte) {
    // Written by an earlier version, with values of a user's own.
    const QByteArray earlier("\xEF\xBB\xBF\r\n[Player]\r\nDevicePrincipal = 2\r\nDevicePreecoute = 1\r\n"
                             "MasterVolume = 0.650000\r\nPreecoute = 0.300000\r\n[RadioPlayer]\r\n"
                             "masterradiovolume = 0.800000\r\n");
    // None of these values is a default, so writing them back shows that each one was read.
    Put(earlier);
    ReadSettings();
    EXPECT_EQ(speechOptions().endWarningSeconds, 0);
    EXPECT_TRUE(speechOptions().crossfadeNews);
    WriteSettings();
    EXPECT_EQ(Contents().toStdString(), earlier.toStdString());
}

TEST_F(SettingsFile, SpeechChoicesAreKeptOnlyWhenChosen) {
    // Each key has its own condition: a line is written only for the value that is not the
    // default, and the heading only when at least one line follows.
    const struct {
        int warning;
        bool news;
        const char *lines;  // what follows the radio volume's line
    } cases[] = {{0, true, ""},
                 {10, true, "[Annonces]\r\nAvertissementFin = 10\r\n"},
                 {0, false, "[Annonces]\r\nAnnoncesEnchainements = 0\r\n"},
                 {20, false, "[Annonces]\r\nAvertissementFin = 20\r\nAnnoncesEnchainements = 0\r\n"}};
    for (const auto &c : cases) {
        speechOptions() = {c.warning, c.news};
        WriteSettings();
        const QByteArray contents = Contents();
        // Matching the end of the file also shows that no other group comes after these lines.
        EXPECT_TRUE(contents.endsWith(QByteArray("masterradiovolume = 1.000000\r\n") + c.lines))
            << contents.toStdString();
        // 5 is in none of the cases and the flag is reversed, so a read that changed nothing would
        // fail.
        speechOptions() = {5, !c.news};
        ReadSettings();
        EXPECT_EQ(speechOptions().endWarningSeconds, c.warning);
        EXPECT_EQ(speechOptions().crossfadeNews, c.news);
    }
    // A hand-edited warning that the menu does not offer is none.
    Put("[Annonces]\r\nAvertissementFin = 7\r\n");
    // The last case left 20 in the state, so the 0 below shows that an unknown warning resets the
    // value instead of keeping it.
    ReadSettings();
    EXPECT_EQ(speechOptions().endWarningSeconds, 0);
}

// The automix's two choices: written only once they differ from their defaults (silences
// skipped, loudness not levelled), and read back by the next start.
TEST_F(SettingsFile, AutomixChoicesAreKeptAcrossARestartOnlyWhenChanged) {
    // The defaults are opposite, so the lines are too: SauterSilences appears only as 0 and
    // VolumeEgalise only as 1.
    const struct {
        bool skip, level;
        const char *lines;  // what follows the radio volume's line
    } cases[] = {{true, false, ""},
                 {false, false, "[AutoMix]\r\nSauterSilences = 0\r\n"},
                 {true, true, "[AutoMix]\r\nVolumeEgalise = 1\r\n"},
                 {false, true, "[AutoMix]\r\nSauterSilences = 0\r\nVolumeEgalise = 1\r\n"}};
    for (const auto &c : cases) {
        automixChoices() = {c.skip, c.level};
        WriteSettings();
        const QByteArray contents = Contents();
        EXPECT_TRUE(contents.endsWith(QByteArray("masterradiovolume = 1.000000\r\n") + c.lines))
            << contents.toStdString();
        automixChoices() = {!c.skip, !c.level};  // the next start begins afresh
        ReadSettings();
        EXPECT_EQ(automixChoices().skipSilences, c.skip);
        EXPECT_EQ(automixChoices().levelLoudness, c.level);
    }
    // SetUp does not reset these choices, so the defaults are restored here for the tests that
    // follow.
    automixChoices() = {};
}

TEST_F(SettingsFile, AFileFromBeforeTheDisplayChoicesReadsAndWritesBackByteForByte) {
    // The file has the speech group but no display group: the first must be written back, and the
    // second must not appear.
    const QByteArray earlier("\xEF\xBB\xBF\r\n[Player]\r\nDevicePrincipal = 0\r\nDevicePreecoute = 0\r\n"
                             "MasterVolume = 1.000000\r\nPreecoute = 1.000000\r\n[RadioPlayer]\r\n"
                             "masterradiovolume = 1.000000\r\n[Annonces]\r\nAvertissementFin = 5\r\n");
    Put(earlier);
    ReadSettings();
    EXPECT_EQ(displayOptions().zoomPercent, 100);
    EXPECT_FALSE(displayOptions().contrast.has_value());  // the desktop decides
    WriteSettings();
    EXPECT_EQ(Contents().toStdString(), earlier.toStdString());
}

// Each start reads what the last one wrote: the zoom and the contrast chosen, and a
// contrast chosen off, which overrides a desktop asking for high contrast.
TEST_F(SettingsFile, DisplayChoicesAreKeptAcrossARestartOnlyWhenChosen) {
    // No contrast and contrast Off are different cases: the first writes no line, the second
    // writes 0. A zoom of 100 is the default and is not written.
    const struct {
        int zoom;
        std::optional<ContrastChoice> contrast;
        const char *lines;  // what follows the radio volume's line
    } cases[] = {{100, std::nullopt, ""},
                 {150, std::nullopt, "[Affichage]\r\nZoom = 150\r\n"},
                 {100, ContrastChoice::LightOnDark, "[Affichage]\r\nContrasteEleve = 1\r\n"},
                 {100, ContrastChoice::DarkOnLight, "[Affichage]\r\nContrasteEleve = 2\r\n"},
                 {100, ContrastChoice::Off, "[Affichage]\r\nContrasteEleve = 0\r\n"},
                 {300, ContrastChoice::LightOnDark, "[Affichage]\r\nZoom = 300\r\nContrasteEleve = 1\r\n"}};
    for (const auto &c : cases) {
        displayOptions() = {c.zoom, c.contrast};
        WriteSettings();
        const QByteArray contents = Contents();
        EXPECT_TRUE(contents.endsWith(QByteArray("masterradiovolume = 1.000000\r\n") + c.lines))
            << contents.toStdString();
        // 250 is in none of the cases. In the first one, which writes no display line, the read
        // must bring back 100 and no contrast.
        displayOptions() = {250, ContrastChoice::Off};  // the next start begins afresh
        ReadSettings();
        EXPECT_EQ(displayOptions().zoomPercent, c.zoom);
        EXPECT_EQ(displayOptions().contrast, c.contrast);
    }
    // A hand-edited zoom between the steps, or beyond them, is 100 %.
    for (const char *zoom : {"130", "400", "0", "junk"}) {
        Put(QByteArray("[Affichage]\r\nZoom = ") + zoom + "\r\n");
        ReadSettings();
        EXPECT_EQ(displayOptions().zoomPercent, 100) << zoom;
    }
}

TEST(ZoomSteps, GoOneStepAndHoldAtTheEnds) {
    // 100 and 300 are the ends and hold. 130 is not a step; going up from it gives 125, just as
    // from 100.
    const struct {
        int from, direction, to;
    } cases[] = {{100, 1, 125}, {125, 1, 150}, {200, 1, 250}, {250, 1, 300}, {300, 1, 300},
                 {300, -1, 250}, {125, -1, 100}, {100, -1, 100}, {130, 1, 125}};
    for (const auto &c : cases)
        EXPECT_EQ(ZoomStep(c.from, c.direction), c.to) << c.from << " " << c.direction;
}

// The window's lines come only once the user has sized it, and after every other group; a file
// without them reads and writes back byte for byte.
TEST_F(SettingsFile, TheWindowsShapeIsKeptOnlyOnceTheUserChangedIt) {
    const QByteArray before("\xEF\xBB\xBF\r\n[Player]\r\nDevicePrincipal = 2\r\nDevicePreecoute = 1\r\n"
                            "MasterVolume = 0.650000\r\nPreecoute = 0.300000\r\n[RadioPlayer]\r\n"
                            "masterradiovolume = 0.800000\r\n[Annonces]\r\nAvertissementFin = 10\r\n");
    Put(before);
    ReadSettings();
    // A width of 0 stands for no kept size.
    EXPECT_EQ(keptWindowShape().width, 0);
    WriteSettings();
    EXPECT_EQ(Contents().toStdString(), before.toStdString());
    // The third case is maximised but has no size, so nothing is written for it.
    const struct {
        KeptWindowShape shape;
        const char *lines;
    } cases[] = {{{1200, 800, false}, "[Fenetre]\r\nLargeur = 1200\r\nHauteur = 800\r\nAgrandie = 0\r\n"},
                 {{640, 480, true}, "[Fenetre]\r\nLargeur = 640\r\nHauteur = 480\r\nAgrandie = 1\r\n"},
                 {{0, 0, true}, ""}};
    for (const auto &c : cases) {
        keptWindowShape() = c.shape;
        WriteSettings();
        // The whole file is compared: the other settings still hold what was read from `before`,
        // so only the window's lines may be added.
        EXPECT_EQ(Contents().toStdString(), (before + c.lines).toStdString());
        keptWindowShape() = {1, 1, !c.shape.maximised};
        ReadSettings();
        EXPECT_EQ(keptWindowShape().width, c.shape.width);
        EXPECT_EQ(keptWindowShape().height, c.shape.height);
        // Without a size there was no line to read the flag from, so it is not compared.
        if (c.shape.width > 0) {
            EXPECT_EQ(keptWindowShape().maximised, c.shape.maximised);
        }
    }
    // A hand-edited negative size is none.
    Put("[Fenetre]\r\nLargeur = -5\r\nHauteur = 300\r\n");
    // The height is valid here; the negative width alone is enough to give 0.
    ReadSettings();
    EXPECT_EQ(keptWindowShape().width, 0);
}

TEST_F(SettingsFile, ADataFolderThatIsAFileIsSkippedSilently) {
    // A plain file takes the folder's name, so the folder cannot be created and no settings file
    // can be opened in it.
    QFile blocker(base::DataFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    WriteSettings();
    ReadSettings();
    // The obstacle is still a file: neither call removed or replaced it.
    EXPECT_TRUE(QFileInfo(base::DataFolder()).isFile());
}

TEST_F(SettingsFile, RadioVersionLivesInItsOwnFile) {
    radio().directoryVersion = QStringLiteral("42");
    WriteRadioVersion();
    QFile f(RadioSettingsFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), "\xEF\xBB\xBF\r\n[RadioVersion]\r\nlisteradio = 42\r\n");
    // With the file gone, reading must leave the value in memory as it is.
    radio().directoryVersion = QStringLiteral("kept");
    QFile::remove(RadioSettingsFilePath());
    ReadRadioVersion();
    EXPECT_EQ(radio().directoryVersion.toStdString(), "kept");
    WriteRadioVersion();
    // Emptied first, so the "kept" compared below can come only from the file just written.
    radio().directoryVersion.clear();
    ReadRadioVersion();
    EXPECT_EQ(radio().directoryVersion.toStdString(), "kept");
}

}  // namespace
