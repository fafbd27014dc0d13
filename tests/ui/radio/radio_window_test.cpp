// The radio window in the player, on the capture backend: the directory from a local
// directory server, stations from the loopback ICY server, boxes answered by script.
#include "app/settings.h"
#include "audio/deck.h"
#include "audio/output_devices.h"
#include "audio/player_state.h"
#include "deck_fixture.h"
#include "radio/favourites.h"
#include "radio/favourites_file.h"
#include "radio/http_get.h"
#include "radio/radio_directory.h"
#include "radio/radio_player.h"
#include "radio/radio_settings.h"
#include "radio/radio_state.h"
#include "radio/search_servers.h"
#include "radio/station_search.h"
#include "radio/stream_opening.h"
#include "toolkit/announce.h"
#include "toolkit/controls.h"
#include "toolkit/events.h"
#include "base/os_services.h"
#include "toolkit/periodic_work.h"
#include "toolkit/windows.h"
#include "ui/shell/commands.h"
#include "ui/shell/dispatch.h"
#include "ui/radio/favourites_window.h"
#include "ui/shell/ids.h"
#include "ui/shell/main_loop.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <sched.h>
#include <unistd.h>

using namespace std::chrono_literals;
using decks::RunTurnsUntil;

namespace {

// A test server that prints "PORT <n>" first; stopped with the object.
class Peer {
public:
    // Starts the script and waits up to 10 s for its first output, from which the port is read. If
    // nothing comes, port stays 0, which callers check. The environment is copied here, so a
    // variable the server needs must be set with qputenv before the Peer is built.
    Peer(const QString &script, const QStringList &args, const QString &icyPort = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!icyPort.isEmpty())
            env.insert("ICY_PORT", icyPort);
        process_.setProcessEnvironment(env);
        process_.start("python3", QStringList{script} + args);
        if (process_.waitForReadyRead(10000))
            sscanf(process_.readLine().constData(), "PORT %d", &port);
    }
    ~Peer() { stop(); }
    // Waits for the process to end, so that its port is free for a successor when this returns.
    // The destructor calls it again after an explicit stop, which then has nothing left to kill.
    void stop() {
        process_.kill();
        process_.waitForFinished();
    }
    int port = 0;

private:
    QProcess process_;
};

// The caller owns the server. Passing a port makes a new server take the place of a stopped one at
// the same address; with none given, ICY_PORT is not set here.
Peer *StartIcy(const QString &port = {}) {
    return new Peer(QStringLiteral(ICY_SERVER), {QStringLiteral(ENGINE_FIXTURES_DIR), "300"}, port);
}

// One folder for the whole test program, created on first use. SetUp makes it the current folder,
// where the favourites file is then expected.
QTemporaryDir &StartFolder() {
    static QTemporaryDir dir;
    return dir;
}

// Creates missing parent folders and replaces previous content. The file is closed on return, so
// the bytes are on disk before the next step reads them.
void Write(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The marker for an unreadable file differs from an empty array, so a missing file cannot pass for
// an empty one.
QByteArray Read(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

// France has one station at the given address and Belgique has none. That differs from the shipped
// directory, which lists France alone, so the country list tells which of the two is loaded.
QByteArray DirectoryJson(const QString &stationUrl) {
    return QStringLiteral(R"([{"pays": "France", "radios": [{"nom": "Station test", "url": "%1"}]},
                              {"pays": "Belgique", "radios": []}])")
        .arg(stationUrl)
        .toUtf8();
}

QStringList Rows(int list) {
    QStringList rows;
    for (int r = 0; r < tk::ListCount(list); ++r)
        rows << tk::ListText(list, r);
    return rows;
}

// The loudest sample of the device's last `seconds` of capture.
float RecentPeak(int device, double seconds) {
    // Reads the left channel alone. The start is held at 0 when less was captured than asked: with
    // 0.2 s recorded and 0.5 s wanted it would be negative. An empty capture gives 0, so a test
    // for silence has to let turns run first.
    const decks::Capture c = decks::Captured(device);
    float peak = 0;
    for (int64_t f = std::max<int64_t>(0, c.frames() - int64_t(seconds * decks::kRate)); f < c.frames(); ++f)
        peak = std::max(peak, std::abs(c.left(f)));
    return peak;
}

// Resets the radio before each test and gives it a directory server of its own. The usual course
// is to serve files, script the boxes, open the window, start a station with EnterOn, then check
// the status, the lists and the captured sound.
class RadioTest : public decks::DeckTest {
protected:
    QTemporaryDir served;  // the directory server's root
    // Declared after `served`, hence destroyed before it: the server stops while its folder still
    // exists.
    std::unique_ptr<Peer> directoryServer;

    void SetUp() override {
        // The static initialiser runs once per program; the current folder then stays the same for
        // the later tests.
        static const bool moved = QDir::setCurrent(StartFolder().path());
        ASSERT_TRUE(moved);
        decks::DeckTest::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function alone, so the failure
        // has to be checked here before going on.
        ASSERT_FALSE(HasFatalFailure());
        // The radio's state and windows belong to the process and outlive a test, so what the
        // previous one left playing or open is cleared first.
        StopRadio(false);
        // The pauses between reconnections, said as 2, 4 and 8 s, last a tenth of that here.
        SetReconnectionSecond(std::chrono::milliseconds(100));
        tk::CloseWindow(ids::RadioWindow);
        tk::CloseWindow(ids::FavouritesWindow);
        RadioState &r = radio();
        r.volume = 1.0f;
        r.directoryVersion.clear();
        r.stationName.clear();
        r.stationAddress.clear();
        r.lastTitle.clear();
        // Without these files a test begins as a first start; those that need a directory or
        // favourites write them before opening the window.
        for (const QString &f : {DirectoryFilePath(), RadioSettingsFilePath(), FavouritesFilePath()})
            QFile::remove(f);
        directoryServer = std::make_unique<Peer>(QStringLiteral(DIRECTORY_SERVER), QStringList{served.path()});
        ASSERT_GT(directoryServer->port, 0);
        // Sends the update check to this test's own server, so it has to be set before the window
        // opens.
        qputenv("ONDELYS_RADIO_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(directoryServer->port));
    }

    void Serve(const QString &name, const QByteArray &bytes) { Write(served.path() + "/download/" + name, bytes); }

    // A directory already up to date: served version 1, accepted before.
    void KnownDirectory(const QByteArray &json) {
        Serve("radioversion.txt", "1");
        Write(DirectoryFilePath(), json);
        radio().directoryVersion = "1";
        WriteRadioVersion();
    }

    // Boxes that the opening brings up must be scripted beforehand. Calling this with the window
    // already open runs the version check again, which several tests rely on.
    void OpenRadio() {
        DispatchCommand(Command::OpenRadio);
        ASSERT_TRUE(tk::IsWindowOpen(ids::RadioWindow));
    }

    // Selecting a row does not tell the program; the click event does, and it fills the station
    // list.
    void ChooseCountry(int row) {
        tk::ListSelect(ids::CountryList, row);
        DispatchControl(ids::CountryList, tk::ControlClick);
    }

    // Enter in the radio window with `list` focused on `row`, until the stream answers.
    void EnterOn(int list, int row) {
        // PlayStation acts on the list that has the focus, so the focus has to be set before the
        // command.
        tk::FocusControl(list);
        tk::ListSelect(list, row);
        DispatchCommand(Command::PlayStation);
        // The wait ends on failure as well as on success, so callers still have to check the
        // status or the boxes.
        ASSERT_TRUE(RunTurnsUntil([] { return !RadioConnecting(); }, 12s));
        decks::RunTurns(50ms);
    }

    QString Status() { return tk::ControlText(ids::RadioStatus); }

    // What the radio settings file holds.
    QString StoredVersion() {
        radio().directoryVersion.clear();
        ReadRadioVersion();
        return radio().directoryVersion;
    }
};

TEST_F(RadioTest, FirstOpeningWithoutAServerListsTheShippedDirectory) {
    // Kept because the real test server is needed again in the second half, once the check without
    // a server is done.
    const QString server = qEnvironmentVariable("ONDELYS_RADIO_SERVER");
    // Nothing listens on port 9, so the connection is refused at once instead of timing out.
    qputenv("ONDELYS_RADIO_SERVER", "127.0.0.1:9");
    boxes.message("", "Impossible de vérifier les mises à jour.");
    OpenRadio();
    EXPECT_EQ(tk::WindowTitle(ids::RadioWindow),
              "La radio facile ! Enter pour lire, escape pour stoper, et CTRL+W pour fermer la Fenêtre Radio......");
    // The directory the player ships is the project server's, and is now the user's.
    EXPECT_EQ(Read(DirectoryFilePath()), Read(STARTER_DIRECTORY));
    EXPECT_EQ(Rows(ids::CountryList), QStringList({"France"}));
    // The stations of the first country are listed on opening, without choosing it.
    EXPECT_EQ(Rows(ids::StationList),
              QStringList({"France Inter", "France Info", "France Culture", "France Musique", "FIP", "Mouv'"}));
    EXPECT_EQ(tk::ListCount(ids::FavouritesList), 0);
    EXPECT_EQ(Status(), "Prêt");
    EXPECT_EQ(tk::FocusedControl(), ids::CountryList);
    // The favourites file is made in the folder the player started from.
    EXPECT_EQ(FavouritesFilePath(), StartFolder().path() + "/radio-user.json");
    EXPECT_EQ(ParseFavourites(Read(FavouritesFilePath())), QJsonArray());

    // No version was recorded for it: once a server answers, its directory is offered.
    EXPECT_EQ(StoredVersion(), "");
    qputenv("ONDELYS_RADIO_SERVER", server.toUtf8());
    Serve("radioversion.txt", "3");
    Serve("radio.json", DirectoryJson("http://127.0.0.1:9/x"));
    // The box's title and text form one sentence, so the text begins with a space. The script
    // needs the question first and the result second, in the order they appear.
    boxes.yesNo("Une nouvelle Mise à jour des radios", " est disponible.\r\nVoulez-vous la télécharger ?", true)
        .message("Radio", "Mise à jour terminée.");
    OpenRadio();
    EXPECT_EQ(Rows(ids::CountryList), QStringList({"France", "Belgique"}));
    EXPECT_EQ(StoredVersion(), "3");
}

TEST_F(RadioTest, AServerThatCannotGiveItsDirectoryLeavesTheShippedOne) {
    Serve("radioversion.txt", "1");  // and no radio.json: an error page
    // The answer is no, yet an error box follows, because the user has no directory of their own
    // yet. In ABadDownloadKeepsTheDirectoryAndIsOfferedAgain, where one exists, the same answer
    // brings up no second box.
    boxes.yesNo("Une nouvelle Mise à jour des radios", " est disponible.\r\nVoulez-vous la télécharger ?", false)
        .message("Erreur", "Téléchargement impossible.");
    OpenRadio();
    EXPECT_EQ(Read(DirectoryFilePath()), Read(STARTER_DIRECTORY));
    EXPECT_EQ(Rows(ids::CountryList), QStringList({"France"}));
    // The shipped directory gets no version number, so the server's version still counts as new at
    // the next opening.
    EXPECT_EQ(StoredVersion(), "");
}

TEST_F(RadioTest, AVersionFileEndingWithALineBreakIsOfferedOnce) {
    // The line break must be trimmed before the version is stored and compared; otherwise "1\n"
    // and "1" would differ and the question would come back.
    Serve("radioversion.txt", "1\n");
    Serve("radio.json", DirectoryJson("http://127.0.0.1:9/x"));
    boxes.yesNo("Une nouvelle Mise à jour des radios", " est disponible.\r\nVoulez-vous la télécharger ?", true)
        .message("Radio", "Mise à jour terminée.");
    OpenRadio();
    EXPECT_EQ(StoredVersion(), "1");
    // Any box now would fail the test.
    OpenRadio();
    // Spaces and a CR LF around the same number still mean version 1, so this opening must bring
    // up no box.
    Serve("radioversion.txt", " 1\r\n");
    OpenRadio();
    EXPECT_EQ(Rows(ids::CountryList), QStringList({"France", "Belgique"}));
}

TEST_F(RadioTest, AnAcceptedUpdateIsListedAndRecordedOnce) {
    Serve("radioversion.txt", "7");
    Serve("radio.json", DirectoryJson("http://127.0.0.1:9/x"));
    boxes.yesNo("Une nouvelle Mise à jour des radios", " est disponible.\r\nVoulez-vous la télécharger ?", true)
        .message("Radio", "Mise à jour terminée.");
    OpenRadio();
    EXPECT_EQ(Rows(ids::CountryList), QStringList({"France", "Belgique"}));
    ChooseCountry(0);
    EXPECT_EQ(Rows(ids::StationList), QStringList({"Station test"}));
    // A country without stations empties the list instead of leaving the previous country's
    // station in it.
    ChooseCountry(1);
    EXPECT_EQ(Rows(ids::StationList), QStringList());
    EXPECT_EQ(StoredVersion(), "7");
    // Up to date now: the next opening asks nothing.
    OpenRadio();
    EXPECT_EQ(Rows(ids::CountryList), QStringList({"France", "Belgique"}));
}

TEST_F(RadioTest, ABadDownloadKeepsTheDirectoryAndIsOfferedAgain) {
    KnownDirectory(DirectoryJson("http://127.0.0.1:9/x"));
    const QByteArray kept = Read(DirectoryFilePath());
    Serve("radioversion.txt", "8");  // and no radio.json: the server answers an error page
    const QString question = " est disponible.\r\nVoulez-vous la télécharger ?";
    boxes.yesNo("Une nouvelle Mise à jour des radios", question, true).message("Erreur", "Téléchargement impossible.");
    OpenRadio();
    EXPECT_EQ(Read(DirectoryFilePath()), kept);
    EXPECT_EQ(Rows(ids::CountryList), QStringList({"France", "Belgique"}));
    // The version is recorded only after a successful download. It is still 1 while the server
    // says 8, so the next opening asks again.
    EXPECT_EQ(StoredVersion(), "1");
    boxes.yesNo("Une nouvelle Mise à jour des radios", question, false);
    OpenRadio();
}

TEST_F(RadioTest, AStalledDownloadEndsWhileTheDecksKeepTheirMoments) {
    KnownDirectory(DirectoryJson("http://127.0.0.1:9/x"));
    const QByteArray kept = Read(DirectoryFilePath());
    Serve("radioversion.txt", "2");
    // Files beside the served one steer the test server: this one delays the version by 1.5 s, and
    // the .stall one stops the directory's transfer before its end.
    Serve("radioversion.txt.delay", "1.5");
    Serve("radio.json", QByteArray(4000, ' ') + DirectoryJson("http://127.0.0.1:9/y"));
    Serve("radio.json.stall", "");
    // 5 s of a transfer that stops moving, not the product's 20: the same ending, sooner.
    SetHttpStallSeconds(5);
    // Static, so the lambda below can use it without a capture; set back to 0 because a static
    // keeps its value if the test is repeated.
    static int turns = 0;
    turns = 0;
    // Takes the place of AdvanceEachTurn, which must be installed again after the opening or later
    // tests would run without the player's periodic work.
    tk::SetPeriodicWork([] { ++turns; });
    boxes.yesNo("Une nouvelle Mise à jour des radios", " est disponible.\r\nVoulez-vous la télécharger ?", true)
        .message("Erreur", "Téléchargement impossible.");
    OpenRadio();
    tk::SetPeriodicWork(AdvanceEachTurn);
    // 1.5 s of version, then the transfer that stopped moving: the work ran every 10 ms or so.
    EXPECT_GT(turns, 500);
    EXPECT_EQ(Read(DirectoryFilePath()), kept);
    // The stall limit is shared by the whole process, so the usual 20 s must be restored.
    SetHttpStallSeconds(20);
}

TEST_F(RadioTest, AStationPlaysOnTheMainOutputWithItsTitlesAndBecomesAFavourite) {
    std::unique_ptr<Peer> icy(StartIcy());
    const QString url = QStringLiteral("http://127.0.0.1:%1/stream").arg(icy->port);
    KnownDirectory(DirectoryJson(url));
    OpenRadio();
    // The cue player's device was chosen last; the radio goes to the main output all the same.
    SelectDeckDevice(DeckId::Cue);
    ChooseCountry(0);
    EnterOn(ids::StationList, 0);
    EXPECT_EQ(Status(), "Lecture en cours");
    // The title travels inside the stream and may come after the sound has started, so it is
    // waited for and not checked at once.
    ASSERT_TRUE(RunTurnsUntil([] { return tk::ControlText(ids::StreamTitleField).startsWith("Artiste"); }, 5s));
    EXPECT_TRUE(tk::ControlText(ids::StreamTitleField).contains(" - Titre été "));
    decks::RunTurns(1s);
    EXPECT_GT(RecentPeak(decks::kMainDevice, 0.5), 0.05f);
    // Exactly zero: nothing of the station may reach the cue device, even though it was the last
    // one selected.
    EXPECT_EQ(RecentPeak(decks::kCueDevice, 0.5), 0.0f);

    // The button takes the name and address of the station being played, as the saved entry shows.
    boxes.message("OK", "Favori ajouté");
    DispatchControl(ids::AddFavouriteButton, tk::ControlClick);
    EXPECT_EQ(Rows(ids::FavouritesList), QStringList({"Station test"}));
    const QJsonArray saved = *ParseFavourites(Read(FavouritesFilePath()));
    EXPECT_EQ(FavouriteAt(saved, saved.size() - 1).url, url);

    DispatchCommand(Command::StopRadio);
    EXPECT_EQ(Status(), "Arrêt");
    EXPECT_EQ(tk::ControlText(ids::StreamTitleField), "");
    // Channel 0 means that no stream is open.
    EXPECT_EQ(radio().channel, 0u);
}

TEST_F(RadioTest, AFavouritePlaysOnTheMainOutputUnderItsName) {
    std::unique_ptr<Peer> icy(StartIcy());
    KnownDirectory("[]");
    // Written before the window opens, because opening is when the favourites are loaded.
    Write(FavouritesFilePath(),
          QStringLiteral(R"([{"nom": "Favori test", "url": "http://127.0.0.1:%1/latin1"}])").arg(icy->port).toUtf8());
    OpenRadio();
    SelectDeckDevice(DeckId::Cue);
    EnterOn(ids::FavouritesList, 0);
    EXPECT_EQ(Status(), "Lecture en cours");
    // The favourite's name, replaced at once by the title the stream already sent, read as
    // Latin-1 since that station does not send UTF-8.
    EXPECT_TRUE(tk::ControlText(ids::StreamTitleField).startsWith("Artiste ")) << tk::ControlText(ids::StreamTitleField).toStdString();
    EXPECT_TRUE(tk::ControlText(ids::StreamTitleField).contains(" - Titre été "));
    decks::RunTurns(1s);
    EXPECT_GT(RecentPeak(decks::kMainDevice, 0.5), 0.05f);
    EXPECT_EQ(RecentPeak(decks::kCueDevice, 0.5), 0.0f);
}

TEST_F(RadioTest, AStreamThatCannotOpenIsReported) {
    KnownDirectory(DirectoryJson("http://127.0.0.1:9/x"));
    OpenRadio();
    ChooseCountry(0);
    // The star accepts any text, so the box can be answered here and its exact wording compared
    // afterwards.
    boxes.message("Erreur", "*");
    EnterOn(ids::StationList, 0);
    // Fatal on purpose of order: the next line reads seen[0], which must exist.
    ASSERT_EQ(boxes.responder().seen.size(), 1u);
    // Nobody listens on port 9: refused, and said so.
    EXPECT_EQ(boxes.responder().seen[0].text,
              "Erreur Flux : 2 (station injoignable, connexion refusée ou adresse introuvable)");
    // A refused opening leaves the status on its connecting text; the box is what reports the
    // failure.
    EXPECT_EQ(Status(), "Connexion...");
    EXPECT_EQ(radio().channel, 0u);
    // Nothing played: the button has no pair to add.
    DispatchControl(ids::AddFavouriteButton, tk::ControlClick);
}

TEST_F(RadioTest, ADroppedStreamIsSaidThenConnectedAgainUntilThePlayerGivesUp) {
    std::unique_ptr<Peer> icy(StartIcy());
    // The station's address contains the port, so the restarted server must listen on the same one
    // for the reconnection to find it.
    const QString port = QString::number(icy->port);
    KnownDirectory(DirectoryJson(QStringLiteral("http://127.0.0.1:%1/stream").arg(port)));
    OpenRadio();
    ChooseCountry(0);
    EnterOn(ids::StationList, 0);
    ASSERT_EQ(Status(), "Lecture en cours");

    icy->stop();
    // The wording changes as attempts follow each other, so just the beginning of the status is
    // compared.
    ASSERT_TRUE(RunTurnsUntil([&] { return Status().startsWith("Flux interrompu"); }, 20s)) << Status().toStdString();
    icy.reset(StartIcy(port));
    ASSERT_EQ(icy->port, port.toInt());
    ASSERT_TRUE(RunTurnsUntil([&] { return Status() == "Lecture en cours"; }, 20s)) << Status().toStdString();
    decks::RunTurns(1s);
    EXPECT_GT(RecentPeak(decks::kMainDevice, 0.5), 0.05f);

    icy->stop();
    // This time the server stays down. The announced pauses of 2, 4 and 8 s add up to 14 s, which
    // the shortened second turns into 1.4 s of waiting, plus the attempts themselves.
    ASSERT_TRUE(RunTurnsUntil([&] { return Status() == "Flux arrêté : la station ne répond plus."; }, 60s))
        << Status().toStdString();
    EXPECT_EQ(radio().channel, 0u);
}

TEST_F(RadioTest, ANewStartForgetsTheStationThatDropped) {
    std::unique_ptr<Peer> icy(StartIcy());
    KnownDirectory(QStringLiteral(R"([{"pays": "France", "radios": [
        {"nom": "Vivante", "url": "http://127.0.0.1:%1/stream"}, {"nom": "Muette", "url": "http://127.0.0.1:9/x"}]}])")
                       .arg(icy->port)
                       .toUtf8());
    OpenRadio();
    EnterOn(ids::StationList, 0);
    // Leaves a reconnection pending for Vivante at the moment the user starts the other station.
    icy->stop();
    ASSERT_TRUE(RunTurnsUntil([&] { return Status().startsWith("Flux interrompu"); }, 20s)) << Status().toStdString();
    boxes.message("Erreur", "*");
    // Muette is refused and the status stays on "Connexion...". An attempt still alive for Vivante
    // would change it within the 5 s watched next.
    EnterOn(ids::StationList, 1);
    // No attempt comes back for the station the user left.
    EXPECT_FALSE(RunTurnsUntil([&] { return Status() != "Connexion..."; }, 5s)) << Status().toStdString();
}

TEST_F(RadioTest, EscapeAndCtrlWGiveUpAConnectionAtOnceAndNothingSoundsLater) {
    std::unique_ptr<Peer> icy(StartIcy());  // /late answers after 2 s
    KnownDirectory(DirectoryJson(QStringLiteral("http://127.0.0.1:%1/late").arg(icy->port)));
    for (Command command : {Command::StopRadio, Command::CloseRadio}) {
        SCOPED_TRACE(int(command));
        OpenRadio();
        ChooseCountry(0);
        // EnterOn cannot be used here: it waits for the connection to finish, and this test has to
        // interrupt one in progress.
        tk::FocusControl(ids::StationList);
        tk::ListSelect(ids::StationList, 0);
        DispatchCommand(Command::PlayStation);
        ASSERT_TRUE(RadioConnecting());
        EXPECT_EQ(Status(), "Connexion...");
        decks::RunTurns(300ms);
        DispatchCommand(command);
        // Checked before another turn runs: giving up takes effect within the command itself.
        EXPECT_FALSE(RadioConnecting());
        if (command == Command::StopRadio)
            EXPECT_EQ(Status(), "Arrêt");
        else
            EXPECT_FALSE(tk::IsWindowOpen(ids::RadioWindow));
        // Past the moment the server answers: no stream, no sound, no box.
        decks::RunTurns(3s);
        EXPECT_EQ(radio().channel, 0u);
        // The 2.5 s examined start about 0.5 s after the command. The server would answer about
        // 1.7 s after it, 2 s less the 0.3 s already spent, so a late stream would fall inside the
        // window.
        EXPECT_EQ(RecentPeak(decks::kMainDevice, 2.5), 0.0f);
        EXPECT_TRUE(boxes.responder().seen.empty());
    }
}

TEST_F(RadioTest, ExitJoinsAConnectionThatNeverAnswersAtOnce) {
    std::unique_ptr<Peer> icy(StartIcy());
    KnownDirectory(DirectoryJson(QStringLiteral("http://127.0.0.1:%1/silent").arg(icy->port)));
    OpenRadio();
    ChooseCountry(0);
    tk::FocusControl(ids::StationList);
    tk::ListSelect(ids::StationList, 0);
    DispatchCommand(Command::PlayStation);
    // Lets the connection get under way, so that the join below meets a request already waiting on
    // the silent server.
    decks::RunTurns(300ms);
    ASSERT_TRUE(RadioConnecting());
    // What the exit does before it frees and unloads the engine: well before the 8 s bound.
    const auto t0 = std::chrono::steady_clock::now();
    // True means that the openings have ended; the time limit then checks that they were
    // interrupted and not waited out.
    EXPECT_TRUE(JoinStreamOpenings());
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
    StopRadio(false);
}

TEST_F(RadioTest, RadioVolumeStepsClampAndAreKept) {
    struct Case {
        float from;
        Command command;
        float to;
    };
    // The step is 0.05: 0.98 up would be 1.03 and is held at 1, 0.03 down would be -0.02 and is
    // held at 0. A volume that is not a number becomes 0, the silent end. The 0.45 of the last
    // case is the value saved below.
    for (const Case &c : {Case{0.98f, Command::RadioVolumeUp, 1.0f}, Case{0.03f, Command::RadioVolumeDown, 0.0f},
                          Case{std::nanf(""), Command::RadioVolumeUp, 0.0f}, Case{0.5f, Command::RadioVolumeDown, 0.45f}}) {
        radio().volume = c.from;
        DispatchCommand(c.command);
        EXPECT_FLOAT_EQ(radio().volume, c.to) << c.from;
    }
    WriteSettings();
    // Moves the volume away from the saved value, so that finding 0.45 again proves it was read
    // back.
    radio().volume = 1.0f;
    ReadSettings();
    EXPECT_FLOAT_EQ(radio().volume, 0.45f);
}

TEST_F(RadioTest, TheFavouritesFileIsMadeWhenMissingOrEmptyAndNeverOverwrittenWhenUnreadable) {
    KnownDirectory("[]");
    // An empty file counts as a missing one and is replaced by an empty array.
    Write(FavouritesFilePath(), "");
    OpenRadio();
    EXPECT_EQ(ParseFavourites(Read(FavouritesFilePath())), QJsonArray());

    // Valid JSON behind a byte order mark, which the favourites parser refuses. The user's entries
    // are still inside, so neither opening nor adding may write over the file.
    const QByteArray withBom = "\xEF\xBB\xBF[{\"nom\": \"A\", \"url\": \"http://a\"}]";
    Write(FavouritesFilePath(), withBom);
    boxes.message("Erreur", "radio-user.json invalide");
    OpenRadio();
    EXPECT_EQ(tk::ListCount(ids::FavouritesList), 0);
    boxes.message("Erreur", "radio-user.json invalide");
    AddToFavourites("B", "http://b");
    EXPECT_EQ(Read(FavouritesFilePath()), withBom);
}

TEST_F(RadioTest, TheManagerEditsFavouritesAndAFailedSaveSaysWhy) {
    KnownDirectory("[]");
    // "note" is a key that the manager has no field for; it must survive when the entry is
    // renamed.
    Write(FavouritesFilePath(), R"([{"nom": "A", "url": "http://a", "note": "gardée"}, {"nom": "B", "url": "http://b"}])");
    OpenRadio();
    DispatchCommand(Command::OpenFavouritesManager);
    ASSERT_TRUE(tk::IsWindowOpen(ids::FavouritesWindow));
    EXPECT_EQ(Rows(ids::FavouritesEditorList), QStringList({"A", "B"}));
    EXPECT_EQ(tk::ControlText(ids::FavouriteNameField), "A");
    EXPECT_EQ(tk::ControlText(ids::FavouriteUrlField), "http://a");

    // Row 0 is selected on opening, so the change applies to A and leaves its address alone.
    tk::SetControlText(ids::FavouriteNameField, "A bis");
    DispatchControl(ids::FavouriteChangeButton, tk::ControlClick);
    // The selection alone does not load the fields; the click event makes B the current entry
    // before it is removed.
    tk::ListSelect(ids::FavouritesEditorList, 1);
    DispatchControl(ids::FavouritesEditorList, tk::ControlClick);
    boxes.deletion("Supprimer", "Supprimer le favori « B » ?", true);
    DispatchControl(ids::FavouriteRemoveButton, tk::ControlClick);
    tk::SetControlText(ids::FavouriteNameField, "C");
    tk::SetControlText(ids::FavouriteUrlField, "http://c");
    boxes.message("OK", "Favori ajouté");
    DispatchControl(ids::FavouriteAddButton, tk::ControlClick);
    // The list in the radio window follows the edits made in the manager, without being reopened.
    EXPECT_EQ(Rows(ids::FavouritesList), QStringList({"A bis", "C"}));
    const QJsonArray saved = *ParseFavourites(Read(FavouritesFilePath()));
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved.at(0).toObject().value("note").toString(), "gardée");

    // A file that cannot be replaced: the reason is given, and what the file holds is shown.
    QFile::remove(FavouritesFilePath());
    // A folder under the file's name makes the save fail. It must be removed at the end, because
    // the QFile::remove in SetUp does not delete folders.
    ASSERT_TRUE(QDir().mkdir(FavouritesFilePath()));
    boxes.message("Erreur", "*");
    AddToFavourites("D", "http://d");
    ASSERT_EQ(boxes.responder().seen.back().title, "Erreur");
    EXPECT_EQ(boxes.responder().seen.back().text, "Enregistrement des favoris impossible : un dossier porte ce nom");
    // D was not saved, so it is not shown either: the list reflects what could be read back, which
    // is nothing here.
    EXPECT_EQ(tk::ListCount(ids::FavouritesList), 0);
    QDir().rmdir(FavouritesFilePath());
}

// Turns until `done`, each one's event kept: true when one of them asked to end the program.
bool EndRequestedUntil(const std::function<bool()> &done) {
    bool ended = false;
    // The deadline keeps a window that does not close from hanging the test; the caller checks the
    // window again afterwards.
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        ended |= RunOneTurn().code == tk::EventClose;
    return ended;
}

TEST_F(RadioTest, TheCloseBoxClosesTheRadioAloneAndTheMainPlayerPlaysOn) {
    const QString track = decks::MakeRamp("close-box.wav", 0.3, 30);
    decks::ImportTracks({track});
    decks::SelectLibraryTrack(track);
    DispatchCommand(Command::Play);
    // Waits until the main player is heard, so that its sound at the end can be compared with a
    // state known to be playing.
    ASSERT_TRUE(RunTurnsUntil([] { return RecentPeak(decks::kMainDevice, 0.2) > 0.2f; }, 5s));

    std::unique_ptr<Peer> icy(StartIcy());
    KnownDirectory(DirectoryJson(QStringLiteral("http://127.0.0.1:%1/stream").arg(icy->port)));
    OpenRadio();
    EnterOn(ids::StationList, 0);
    ASSERT_EQ(Status(), "Lecture en cours");

    // The event is only queued here; the turns inside EndRequestedUntil handle it. False means
    // that no turn passed a request to close on to the main loop, which would have ended the
    // program.
    tk::PostEvent({tk::EventClose, ids::RadioWindow, 0, 0});
    EXPECT_FALSE(EndRequestedUntil([] { return !tk::IsWindowOpen(ids::RadioWindow); }));
    EXPECT_FALSE(tk::IsWindowOpen(ids::RadioWindow));
    EXPECT_EQ(radio().channel, 0u);
    // The keyboard is back where it was in the main window.
    EXPECT_EQ(tk::FocusedControl(), ids::LibraryList);
    decks::RunTurns(1s);
    EXPECT_TRUE(ChannelActive(player().main.channel));
    // Measured after a further second of turns, so the half second examined lies wholly after the
    // radio was closed.
    EXPECT_GT(RecentPeak(decks::kMainDevice, 0.5), 0.2f);
    DispatchCommand(Command::Stop);
}

TEST_F(RadioTest, TheManagerClosesAloneByItsKeysOrItsCloseBox) {
    KnownDirectory("[]");
    Write(FavouritesFilePath(),
          R"([{"nom": "A", "url": "http://a"}, {"nom": "B", "url": "http://b"}, {"nom": "C", "url": "http://c"}])");
    OpenRadio();
    struct Way {
        const char *name;
        std::function<void()> close;
    };
    // Returns a function instead of sending the key at once: the focused widget has to be looked
    // up when the manager is open, not when the table is built.
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers mods) {
        return [k, mods] { QTest::keyClick(QApplication::focusWidget(), k, mods); };
    };
    const Way ways[] = {
        {"Escape", key(Qt::Key_Escape, Qt::NoModifier)},
        {"Ctrl+W", key(Qt::Key_W, Qt::ControlModifier)},
        {"close box", [] { tk::PostEvent({tk::EventClose, ids::FavouritesWindow, 0, 0}); }},
    };
    int row = 0;
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        DispatchCommand(Command::OpenFavouritesManager);
        ASSERT_TRUE(tk::IsWindowOpen(ids::FavouritesWindow));
        ASSERT_EQ(tk::FocusedControl(), ids::FavouritesEditorList);
        // Gives rows 1, 2, 0 in turn, different each time, so the radio window's selection has to
        // come from the manager and cannot be left over from the previous round.
        row = (row + 1) % 3;
        tk::ListSelect(ids::FavouritesEditorList, row);
        way.close();
        EXPECT_FALSE(EndRequestedUntil([] { return !tk::IsWindowOpen(ids::FavouritesWindow); }));
        EXPECT_FALSE(tk::IsWindowOpen(ids::FavouritesWindow));
        EXPECT_TRUE(tk::IsWindowOpen(ids::RadioWindow));
        EXPECT_EQ(tk::FocusedControl(), ids::FavouritesList);
        EXPECT_EQ(tk::ListSelectedIndex(ids::FavouritesList), row);
    }
}

TEST_F(RadioTest, DeleteOnAFavouriteInTheManagerRemovesItAndTheFieldsKeepTheirDelete) {
    KnownDirectory("[]");
    Write(FavouritesFilePath(), R"([{"nom": "A", "url": "http://a"}, {"nom": "B", "url": "http://b"}])");
    OpenRadio();
    DispatchCommand(Command::OpenFavouritesManager);
    ASSERT_EQ(tk::FocusedControl(), ids::FavouritesEditorList);
    tk::ListSelect(ids::FavouritesEditorList, 1);
    DispatchControl(ids::FavouritesEditorList, tk::ControlClick);
    // The key only queues the removal. The question comes up while the turns run, so scripting its
    // answer on the next line is still in time.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    boxes.deletion("Supprimer", "Supprimer le favori « B » ?", true);
    decks::RunTurns(100ms);
    EXPECT_EQ(Rows(ids::FavouritesEditorList), QStringList({"A"}));
    EXPECT_EQ(Rows(ids::FavouritesList), QStringList({"A"}));
    EXPECT_EQ(ParseFavourites(Read(FavouritesFilePath()))->size(), 1);

    // In the name field, Delete is the field's own key.
    tk::FocusControl(ids::FavouriteNameField);
    // The cast relies on the focused widget being the line edit behind the name field.
    auto *field = static_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_EQ(field->text(), "A");
    // Delete removes the character after the cursor, so the cursor must stand before the A for the
    // field to become empty.
    field->setCursorPosition(0);
    QTest::keyClick(field, Qt::Key_Delete);
    decks::RunTurns(100ms);
    EXPECT_EQ(tk::ControlText(ids::FavouriteNameField), "");
    EXPECT_EQ(Rows(ids::FavouritesList), QStringList({"A"}));
    tk::CloseWindow(ids::FavouritesWindow);
}


// The process's resident memory, and its peak since the last ResetPeakMemory, in MB.
double MemoryMb(const char *field) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmRSS:   20480 kB" loses its field name, is trimmed and cut at the space,
    // and 20480 / 1024 gives 20 MB. A field that is not found gives -1, as does an unreadable
    // file.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(strlen(field))).trimmed().split(' ').first().toDouble() / 1024;
    return -1;
}

void ResetPeakMemory() {
    // Writing 5 here makes Linux set the peak, VmHWM, back to the current resident size. Without
    // it, the peak of an earlier test would be measured.
    QFile refs("/proc/self/clear_refs");
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// The longest time between two turns' periodic work while it is installed.
struct TurnGaps {
    // Static, because the periodic work is a lambda without captures. The values are therefore
    // shared, and one TurnGaps at a time makes sense.
    static inline std::chrono::steady_clock::time_point last;
    static inline std::chrono::milliseconds longest{0};
    // Counts from its own construction, so the first gap is measured too. The work still calls
    // AdvanceEachTurn, which keeps the player running while it is timed.
    TurnGaps() {
        last = std::chrono::steady_clock::now();
        longest = {};
        tk::SetPeriodicWork([] {
            const auto now = std::chrono::steady_clock::now();
            // A freeze shows up at the first call after it ends, as the time since the previous
            // call.
            longest = std::max(longest, std::chrono::duration_cast<std::chrono::milliseconds>(now - last));
            last = now;
            AdvanceEachTurn();
        });
    }
    ~TurnGaps() { tk::SetPeriodicWork(AdvanceEachTurn); }

    // The window answered within 100 ms throughout. On a machine with more runnable threads
    // than the cores this process may use, a turn the scheduler held back says nothing of
    // the window: there only a freeze of the kind a download on the window's thread made
    // (seconds) is caught.
    static void CheckAnswered() {
        cpu_set_t cores;
        // Counts the cores this process may run on, not those of the machine, and falls back to 1
        // if the question fails.
        const int usable = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
        double load = 0;
        if (QFile f("/proc/loadavg"); f.open(QIODevice::ReadOnly))
            load = f.readAll().split(' ').first().toDouble();
        // The first number of /proc/loadavg is the average over one minute. With 4 usable cores, a
        // load of 3 keeps the 100 ms limit and a load of 6 raises it to 500 ms. If the file cannot
        // be read, the load stays 0 and the strict limit applies.
        if (load <= usable)
            EXPECT_LT(longest, 100ms) << "load " << load << " on " << usable << " cores";
        else
            EXPECT_LT(longest, 500ms) << "load " << load << " on " << usable << " cores";
    }
};

TEST_F(RadioTest, AFloodingDirectoryServerIsRefusedWithoutHoldingTheWindowOrItsMemory) {
    struct Case {
        const char *name;
        const char *marker;  // beside radio.json on the server
        const char *content;
    };
    for (const Case &c : {Case{"200 MB announced", "radio.json.flood", "200"},
                          Case{"without end nor length", "radio.json.forever", ""}}) {
        SCOPED_TRACE(c.name);
        KnownDirectory(DirectoryJson("http://127.0.0.1:9/x"));
        const QByteArray kept = Read(DirectoryFilePath());
        // Both markers are removed before one is set, so the second round is not served the flood
        // of the first.
        QFile::remove(served.path() + "/download/radio.json.flood");
        QFile::remove(served.path() + "/download/radio.json.forever");
        Serve("radioversion.txt", "5");
        Serve(c.marker, c.content);
        // The starting point must be read before the flood; the test then looks at how far the
        // peak rises above it.
        const double idle = MemoryMb("VmRSS:");
        ResetPeakMemory();
        boxes.yesNo("Une nouvelle Mise à jour des radios", " est disponible.\r\nVoulez-vous la télécharger ?", true)
            .message("Erreur", "Annuaire trop volumineux");
        {
            // Limited to this block so that AdvanceEachTurn is back in place before the remaining
            // checks.
            TurnGaps gaps;
            OpenRadio();
            gaps.CheckAnswered();
        }
        // The first case announces 200 MB, so growth under 100 MB shows that the answer was not
        // taken in whole before being refused.
        EXPECT_LT(MemoryMb("VmHWM:") - idle, 100.0) << idle;
        EXPECT_EQ(Read(DirectoryFilePath()), kept);
        EXPECT_EQ(Rows(ids::CountryList), QStringList({"France", "Belgique"}));
        EXPECT_EQ(StoredVersion(), "1");
    }
}

TEST_F(RadioTest, ADamagedDirectoryWithTheServerDownListsTheShippedOne) {
    qputenv("ONDELYS_RADIO_SERVER", "127.0.0.1:9");
    // JSON cut off in the middle, as an interrupted write would leave it.
    Write(DirectoryFilePath(), "[{\"pays\": \"France\", \"radios\": [");
    boxes.message("", "Impossible de vérifier les mises à jour.").message("Erreur", "JSON invalide");
    OpenRadio();
    EXPECT_EQ(Rows(ids::CountryList), QStringList({"France"}));
    EXPECT_EQ(Rows(ids::StationList).size(), 6);
    // The user's file is left as it was.
    EXPECT_EQ(Read(DirectoryFilePath()), "[{\"pays\": \"France\", \"radios\": [");

    // One too large to be ours is not read at all.
    Write(DirectoryFilePath(), "[" + QByteArray(5 * 1024 * 1024, ' ') + "]");
    // A bracket, 5 MB of spaces and a bracket form valid JSON, so the size alone explains this
    // refusal and its different message.
    boxes.message("", "Impossible de vérifier les mises à jour.").message("Erreur", "Annuaire trop volumineux");
    OpenRadio();
    EXPECT_EQ(Rows(ids::CountryList), QStringList({"France"}));
}

// What the screen reader was given to say, in order.
QStringList &Said() {
    static QStringList said;
    return said;
}

// Adds a loopback copy of the station directory to the radio fixture, with a stream server for the
// stations it lists, and records what is announced. A test picks the server's behaviour with
// StartSearchServer before it opens the window.
class StationSearchTest : public RadioTest {
protected:
    std::unique_ptr<Peer> icy;
    std::unique_ptr<Peer> search;
    QString clickLog;

    void SetUp() override {
        RadioTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        icy.reset(StartIcy());
        ASSERT_GT(icy->port, 0);
        clickLog = served.path() + "/clicks.txt";
        // Set before the search server starts, because Peer copies the environment when it is
        // built.
        qputenv("CLICK_LOG", clickLog.toUtf8());
        // The search waits for this pause in the typing. Type leaves about 20 ms between keys,
        // well under 150 ms, so a typed word leads to one query, for its full text.
        SetSearchPause(150ms);
        Said().clear();
        tk::SetAnnouncementWitness([](const QString &text) { Said() << text; });
    }
    void TearDown() override {
        // Undone in this order: stop listening, give up a search still running, let pending click
        // reports finish, then remove the server settings they may depend on. The base class comes
        // last.
        tk::SetAnnouncementWitness(nullptr);
        AbandonStationSearch();
        WaitForStationClicks(5s);
        qunsetenv("ONDELYS_STATION_SEARCH_SERVER");
        SetServerLookup({});
        RadioTest::TearDown();
    }

    // The loopback copy of the public directory, answering as `mode` says.
    void StartSearchServer(const QString &mode) {
        // Receives the stream server's port, so that the stations it lists lead back to this
        // machine. Assigning a new Peer stops the previous one.
        search = std::make_unique<Peer>(QStringLiteral(STATION_SEARCH_SERVER),
                                        QStringList{mode, QString::number(icy->port), "300"});
        ASSERT_GT(search->port, 0);
        qputenv("ONDELYS_STATION_SEARCH_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(search->port));
    }

    void OpenSearch() {
        // An up-to-date, empty directory: the window opens without a question and the lists hold
        // nothing but what the test brings in.
        KnownDirectory("[]");
        OpenRadio();
    }

    // Typed into the search field, one key at a time as the user would.
    void Type(const QString &text) {
        tk::FocusControl(ids::StationSearchField);
        for (QChar c : text) {
            // keyClick takes a plain char, so the text must stay within Latin-1. The key goes to
            // whichever widget has the focus, which is why the field is focused first.
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
            decks::RunTurns(20ms);
        }
    }
};

TEST_F(StationSearchTest, TypingANameListsThePopularStationsThatPlayAndSaysTheirCount) {
    StartSearchServer("normal");
    OpenSearch();
    Type("jazz");
    ASSERT_TRUE(RunTurnsUntil([] { return tk::ListCount(ids::SearchResultsList) > 0; }, 5s))
        << tk::ControlText(ids::StationSearchField).toStdString() << " / " << Said().join("|").toStdString();
    // The broken one (the most clicked of all) is left out; the most listened to come first.
    EXPECT_EQ(Rows(ids::SearchResultsList),
              QStringList({"Jazz Club, France, MP3 128 kbit/s", "Jazz Nuit, Belgium, MP3 192 kbit/s",
                           "Jazz Liste PLS, Germany, MP3 128 kbit/s", "Jazz Liste M3U, Germany, MP3 128 kbit/s",
                           "Jazz Muet, Spain, MP3 96 kbit/s"}));
    EXPECT_TRUE(Said().contains("5 stations")) << Said().join('|').toStdString();
    // Only the last query's answer is said: the keys before it asked nothing.
    EXPECT_EQ(Said().filter("stations").size(), 1) << Said().join('|').toStdString();

    // Narrowed by the facets the first search brought, and by a tag.
    ASSERT_TRUE(RunTurnsUntil([] { return tk::ListCount(ids::SearchLanguageList) > 1; }, 5s));
    const int german = Rows(ids::SearchLanguageList).indexOf("german");
    // Entry 0 of the facet lists means no filter, so a usable language lies above 0; the check
    // also catches the -1 of a missing one.
    ASSERT_GT(german, 0);
    tk::ListSelect(ids::SearchLanguageList, german);
    DispatchControl(ids::SearchLanguageList, tk::ControlClick);
    // Two of the five stations are German, the PLS and the M3U one.
    ASSERT_TRUE(RunTurnsUntil([] { return tk::ListCount(ids::SearchResultsList) == 2; }, 5s));
    // Put back without an event: the language filter is dropped together with the country chosen
    // next, in a single search.
    tk::ListSelect(ids::SearchLanguageList, 0);
    const int belgium = Rows(ids::SearchCountryList).indexOf("Belgium");
    ASSERT_GT(belgium, 0);
    tk::ListSelect(ids::SearchCountryList, belgium);
    DispatchControl(ids::SearchCountryList, tk::ControlClick);
    ASSERT_TRUE(RunTurnsUntil([] { return Rows(ids::SearchResultsList) == QStringList({"Jazz Nuit, Belgium, MP3 192 kbit/s"}); }, 5s))
        << Rows(ids::SearchResultsList).join('|').toStdString();
    tk::ListSelect(ids::SearchCountryList, 0);
    // The name is cleared silently too, and the tag's event then starts a search on the tag alone.
    tk::SetControlText(ids::StationSearchField, "");
    tk::SetControlText(ids::SearchTagField, "smooth");
    DispatchControl(ids::SearchTagField, tk::ControlTextChanged);
    ASSERT_TRUE(RunTurnsUntil([] { return Rows(ids::SearchResultsList) == QStringList({"Jazz Nuit, Belgium, MP3 192 kbit/s"}); }, 5s));
    EXPECT_TRUE(Said().contains("1 station"));
}

TEST_F(StationSearchTest, EnterPlaysAResultCountsItsClickOnceAndItsFavouritePlaysWithNoServer) {
    StartSearchServer("normal");
    OpenSearch();
    Type("Radio Titres");
    ASSERT_TRUE(RunTurnsUntil([] { return tk::ListCount(ids::SearchResultsList) == 1; }, 5s));
    SelectDeckDevice(DeckId::Cue);
    EnterOn(ids::SearchResultsList, 0);
    EXPECT_EQ(Status(), "Lecture en cours");
    ASSERT_TRUE(RunTurnsUntil([] { return tk::ControlText(ids::StreamTitleField).startsWith("Artiste"); }, 5s));
    decks::RunTurns(1s);
    EXPECT_GT(RecentPeak(decks::kMainDevice, 0.5), 0.05f);
    // The click is reported in the background, so the log may be read only once the report is
    // through.
    ASSERT_TRUE(WaitForStationClicks(5s));
    // One line with the station's id and the player's name and version: a start counts as one
    // click.
    EXPECT_EQ(Read(clickLog), "uuid-0008 Ondelys/" + QByteArray(ONDELYS_VERSION) + "\n");

    // Added from the result itself, with what lets it play without the directory.
    tk::FocusControl(ids::SearchResultsList);
    // Lets the window take note of the focus, since the button adds the entry of the list last
    // focused and not simply what is playing.
    decks::RunTurns(50ms);
    boxes.message("OK", "Favori ajouté");
    DispatchControl(ids::AddFavouriteButton, tk::ControlClick);
    const QJsonArray saved = *ParseFavourites(Read(FavouritesFilePath()));
    ASSERT_EQ(saved.size(), 1);
    const Favourite added = FavouriteAt(saved, 0);
    EXPECT_EQ(added.name, "Radio Titres");
    // The stream's own address is saved, not a reference into the directory; that is what lets the
    // favourite play after the search server is stopped.
    EXPECT_EQ(added.url, QStringLiteral("http://127.0.0.1:%1/latin1").arg(icy->port));
    EXPECT_EQ(added.codec, "MP3");
    EXPECT_EQ(added.id, "uuid-0008");

    DispatchCommand(Command::StopRadio);
    search->stop();
    EnterOn(ids::FavouritesList, 0);
    EXPECT_EQ(Status(), "Lecture en cours");
    decks::RunTurns(1s);
    EXPECT_GT(RecentPeak(decks::kMainDevice, 0.5), 0.05f);
    // A favourite's start asks the directory nothing.
    EXPECT_EQ(Read(clickLog).count('\n'), 1);
}

TEST_F(StationSearchTest, PlaylistAndHlsStationsPlay) {
    // An HLS station: the fixture cut into MPEG-TS segments of 2 s.
    const QString hls = served.path() + "/hls";
    QDir().mkpath(hls);
    // Needs ffmpeg on the path. The sound is copied without encoding it again, and a list size of
    // 0 keeps all segments in the playlist instead of the latest few.
    ASSERT_EQ(QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-i", QStringLiteral(ENGINE_FIXTURES_DIR) + "/radio.mp3",
                                           "-c", "copy", "-f", "hls", "-hls_time", "2", "-hls_list_size", "0",
                                           "-hls_segment_filename", hls + "/seg%03d.ts", hls + "/live.m3u8"}),
              0);
    // Must precede StartSearchServer, which hands the environment over to the server.
    qputenv("HLS_DIR", hls.toUtf8());
    StartSearchServer("normal");
    OpenSearch();
    for (const char *name : {"Jazz Liste PLS", "Jazz Liste M3U", "Liste ASX Nuit", "Direct HLS"}) {
        SCOPED_TRACE(name);
        tk::SetControlText(ids::StationSearchField, name);
        DispatchControl(ids::StationSearchField, tk::ControlTextChanged);
        // Waiting for the name as well as for a single row matters: the previous round also ended
        // with one row, which would otherwise satisfy the wait at once.
        ASSERT_TRUE(RunTurnsUntil([&] { return Rows(ids::SearchResultsList).size() == 1 &&
                                               Rows(ids::SearchResultsList)[0].startsWith(name); }, 5s));
        EnterOn(ids::SearchResultsList, 0);
        EXPECT_EQ(Status(), "Lecture en cours");
        decks::RunTurns(1s);
        EXPECT_GT(RecentPeak(decks::kMainDevice, 0.5), 0.05f);
        DispatchCommand(Command::StopRadio);
    }
}

TEST_F(StationSearchTest, AStationThatDoesNotAnswerSaysWhyAndTheSearchGoesOn) {
    StartSearchServer("normal");
    OpenSearch();
    Type("Jazz Muet");
    ASSERT_TRUE(RunTurnsUntil([] { return tk::ListCount(ids::SearchResultsList) == 1; }, 5s));
    boxes.message("Erreur", "Erreur Flux : 2 (station injoignable, connexion refusée ou adresse introuvable)");
    EnterOn(ids::SearchResultsList, 0);
    // Searching again right after the failure shows that the refused station left the search
    // usable.
    tk::SetControlText(ids::StationSearchField, "FIP");
    DispatchControl(ids::StationSearchField, tk::ControlTextChanged);
    ASSERT_TRUE(RunTurnsUntil([] { return Rows(ids::SearchResultsList) == QStringList({"FIP, France, MP3 128 kbit/s"}); }, 5s));
}

TEST_F(StationSearchTest, AServerThatFailsIsSaidInWordsWhileTheWindowKeepsAnswering) {
    struct Case {
        const char *mode;
        const char *said;
    };
    // Shortens the wait for the silent server to 2 s, within the 10 s allowed below. The setting
    // is shared by the process and is put back to 8 at the end.
    SetSearchTimeLimitSeconds(2);
    for (const Case &c : {Case{"badjson", "Recherche impossible : réponse illisible"},
                          Case{"huge", "Recherche impossible : réponse trop volumineuse"},
                          Case{"silent", "Recherche impossible : aucun serveur ne répond"}}) {
        SCOPED_TRACE(c.mode);
        StartSearchServer(c.mode);
        OpenSearch();
        // Forgets what the opening and the previous round said, so the sentence found below
        // belongs to this server.
        Said().clear();
        const double idle = MemoryMb("VmRSS:");
        ResetPeakMemory();
        {
            TurnGaps gaps;
            Type("jazz");
            // Waits for the spoken sentence and not for a box: none is scripted, because a failed
            // search is only announced.
            ASSERT_TRUE(RunTurnsUntil([&] { return Said().contains(c.said); }, 10s)) << Said().join('|').toStdString();
            gaps.CheckAnswered();
        }
        EXPECT_LT(MemoryMb("VmHWM:") - idle, 100.0);
        EXPECT_EQ(tk::ListCount(ids::SearchResultsList), 0);
        // The rest of the window works as before.
        EXPECT_EQ(Rows(ids::FavouritesList), QStringList());
        search->stop();
    }
    SetSearchTimeLimitSeconds(8);
}

TEST_F(StationSearchTest, ServersAreTriedInARandomOrderTheNextOnFailureAndNoneAnsweringIsSaidOnce) {
    // A fixed seed makes the draws the same on each run; over 60 draws, each of the three servers
    // must come first at least once.
    std::mt19937 random(1);
    const QStringList found{"https://a", "https://b", "https://c"};
    QSet<QString> first;
    for (int i = 0; i < 60; ++i)
        first.insert(ServerOrder(found, {}, random).first());
    EXPECT_EQ(first.size(), 3);
    // A preferred server goes to the front if it is among those found. One that is not is ignored
    // and not added, so the list stays at 3.
    EXPECT_EQ(ServerOrder(found, "https://c", random).first(), "https://c");
    EXPECT_EQ(ServerOrder(found, "https://gone", random).size(), 3);

    StartSearchServer("normal");
    const QString live = QStringLiteral("http://127.0.0.1:%1").arg(search->port);
    // With the variable unset, the servers come from the lookup installed below.
    qunsetenv("ONDELYS_STATION_SEARCH_SERVER");
    static QStringList resolved;
    static int lookups;
    // Two of the three addresses refuse the connection, so an order drawn at random often begins
    // with a dead one and has to move on to the live one.
    resolved = {"http://127.0.0.1:9", live, "http://127.0.0.1:9"};
    lookups = 0;
    SetServerLookup([] {
        ++lookups;
        return resolved;
    });
    OpenSearch();
    EXPECT_EQ(lookups, 0);  // nothing is asked before the user searches
    for (const char *name : {"FIP", "Jazz Club", "Jazz Nuit"}) {
        tk::SetControlText(ids::StationSearchField, name);
        DispatchControl(ids::StationSearchField, tk::ControlTextChanged);
        ASSERT_TRUE(RunTurnsUntil([&] { return Rows(ids::SearchResultsList).size() == 1 &&
                                               Rows(ids::SearchResultsList)[0].startsWith(name); }, 10s)) << name;
    }
    // The first search asked for the servers; the two after it reused the answer.
    EXPECT_EQ(lookups, 1);

    // Whether the old list is used again or a new lookup is made, no address in it answers any
    // more once the live server is stopped.
    resolved = {"http://127.0.0.1:9", "http://127.0.0.1:9"};
    search->stop();
    Said().clear();
    for (const char *name : {"Jazz", "Jazz C"}) {
        tk::SetControlText(ids::StationSearchField, name);
        DispatchControl(ids::StationSearchField, tk::ControlTextChanged);
        // Waits for the search to be over, whatever its outcome, since a failure leaves no rows to
        // wait for.
        ASSERT_TRUE(RunTurnsUntil([] { return !StationSearchNeedsTurns(); }, 10s));
    }
    // Two searches failed for the same reason and the sentence was said once, so typing on does
    // not repeat it.
    EXPECT_EQ(Said(), QStringList({"Recherche impossible : aucun serveur ne répond"}));
}

}  // namespace
