// Stations on a real Icecast 2 server (icecast_station.py), started with Enter in the radio
// window and heard on the capture backend.
#include "deck_fixture.h"
#include "radio/radio_directory.h"
#include "radio/radio_player.h"
#include "radio/radio_settings.h"
#include "radio/radio_state.h"
#include "toolkit/controls.h"
#include "toolkit/events.h"
#include "toolkit/windows.h"
#include "ui/shell/commands.h"
#include "ui/shell/dispatch.h"
#include "ui/shell/ids.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <cmath>
#include <future>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
using decks::RunTurnsUntil;

namespace {

// A test server that prints "PORT <n>" first; stopped with the object.
class Peer {
public:
    explicit Peer(const QStringList &command) {
        process_.start(command.first(), command.mid(1));
        if (process_.waitForReadyRead(40000))
            sscanf(process_.readLine().constData(), "PORT %d", &port);
    }
    ~Peer() {
        process_.closeWriteChannel();  // the Icecast helper stops its server and sources
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    void send(const QByteArray &line) {
        process_.write(line + '\n');
        process_.waitForBytesWritten();
    }
    int port = 0;

private:
    QProcess process_;
};

using Clock = std::chrono::steady_clock;

// How long the server takes to send a bare client its first byte of sound on `mount`,
// counted from `start`: Icecast hands a new listener its headers and burst only at the
// turns of its own loop, which a slow stream takes more than a second to come round to.
double ServerFirstSound(int port, const std::string &mount, Clock::time_point start) {
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval bound{5, 0};
    setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    std::string got;
    if (connect(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) {
        const std::string request = "GET " + mount + " HTTP/1.0\r\nIcy-MetaData: 1\r\n\r\n";
        if (send(sock, request.data(), request.size(), 0) == ssize_t(request.size())) {
            char buf[4096];
            ssize_t n;
            while ((n = recv(sock, buf, sizeof buf, 0)) > 0) {
                got.append(buf, std::size_t(n));
                const std::size_t end = got.find("\r\n\r\n");
                if (end != std::string::npos && got.size() > end + 4)
                    break;
            }
        }
    }
    close(sock);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Station {
    const char *name;
    const char *mount;
    const char *title;  // a pattern of the titles it sends
};

// MP3 and AAC titles come from Icecast's metadata; Ogg ones from the stream's comments.
const Station kStations[] = {
    {"MP3 128", "/mp3-128", "^Artiste \\d+ - Titre \\d+$"},
    {"MP3 32", "/mp3-32", "^Artiste \\d+ - Titre \\d+$"},
    {"AAC", "/aac", "^Artiste \\d+ - Titre \\d+$"},
    {"Vorbis", "/vorbis.ogg", "^Artiste Ogg - Titre vorbis\\.ogg$"},
    {"Opus", "/opus.ogg", "^Artiste Ogg - Titre opus\\.ogg$"},
};

class RadioIcecast : public decks::DeckTest {
protected:
    QTemporaryDir start;   // where the player keeps its radio files
    QTemporaryDir served;  // the directory server's root
    std::unique_ptr<Peer> icecast, directory;

    void SetUp() override {
        ASSERT_TRUE(QDir::setCurrent(start.path()));
        decks::DeckTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        StopRadio(false);
        tk::CloseWindow(ids::RadioWindow);
        icecast = std::make_unique<Peer>(QStringList{"python3", ICECAST_STATION, "300"});
        ASSERT_GT(icecast->port, 0) << "icecast did not start";
        directory = std::make_unique<Peer>(QStringList{"python3", DIRECTORY_SERVER, served.path()});
        ASSERT_GT(directory->port, 0);
        qputenv("ONDELYS_RADIO_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(directory->port));

        QString stations;
        for (const Station &s : kStations)
            stations += QStringLiteral(R"(%1{"nom": "%2", "url": "http://127.0.0.1:%3%4"})")
                            .arg(stations.isEmpty() ? "" : ",", s.name)
                            .arg(icecast->port)
                            .arg(s.mount);
        const QByteArray json = QStringLiteral(R"([{"pays": "Icecast", "radios": [%1]}])").arg(stations).toUtf8();
        // Up to date already: the window asks nothing.
        for (const auto &[path, bytes] : {std::pair{served.path() + "/download/radioversion.txt", QByteArray("1")},
                                          std::pair{DirectoryFilePath(), json}}) {
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        radio().directoryVersion = "1";
        WriteRadioVersion();
        DispatchCommand(Command::OpenRadio);
        ASSERT_TRUE(tk::IsWindowOpen(ids::RadioWindow));
        tk::ListSelect(ids::CountryList, 0);
        DispatchControl(ids::CountryList, tk::ControlClick);
        ASSERT_EQ(tk::ListCount(ids::StationList), int(std::size(kStations)));
    }

    void TearDown() override {
        StopRadio(false);
        directory.reset();
        icecast.reset();
    }

    QString Status() { return tk::ControlText(ids::RadioStatus); }

    // Enter on the station's row; the seconds from the key to its first sound on the main
    // output, as the output's own clock counts them. `server`: meanwhile, the seconds a bare
    // client waits for the server's first byte of sound.
    double StartAndTimeTheSound(int row, double *server = nullptr) {
        tk::FocusControl(ids::StationList);
        tk::ListSelect(ids::StationList, row);
        const int64_t pressed = decks::Captured(decks::kMainDevice).frames();
        std::future<double> bare;
        if (server)
            bare = std::async(std::launch::async, ServerFirstSound, icecast->port, std::string(kStations[row].mount),
                              Clock::now());
        DispatchCommand(Command::PlayStation);
        EXPECT_TRUE(RunTurnsUntil([] { return !RadioConnecting(); }, 10s));
        EXPECT_EQ(Status(), "Lecture en cours");
        decks::RunTurns(1500ms);
        const decks::Capture c = decks::Captured(decks::kMainDevice);
        const int64_t heard = c.find(pressed, [](float l, float) { return std::abs(l) > 0.05f; });
        if (server)
            *server = bare.get();
        return heard < 0 ? 99.0 : double(heard - pressed) / decks::kRate;
    }
};

TEST_F(RadioIcecast, EachStreamSoundsWithinASecondAndShowsItsTitles) {
    // The sources' queues hold the burst a listener gets on connecting, as on a station
    // that has been on the air for a while.
    decks::RunTurns(3s);
    for (int row = 0; row < int(std::size(kStations)); ++row) {
        const Station &s = kStations[row];
        SCOPED_TRACE(s.name);
        double server = 0;
        const double heard = StartAndTimeTheSound(row, &server);
        // What the player adds to the server's own wait is small; where the server answers
        // at once, the station sounds within a second.
        EXPECT_LT(heard, server + 0.5) << "server " << server;
        if (server < 0.5) {
            EXPECT_LT(heard, 1.0) << "server " << server;
        }
        std::printf("%s: heard after %.2f s, a bare client's first sound after %.2f s\n", s.name, heard, server);
        const QRegularExpression title(s.title);
        EXPECT_TRUE(RunTurnsUntil([&] { return title.match(tk::ControlText(ids::StreamTitleField)).hasMatch(); }, 6s))
            << tk::ControlText(ids::StreamTitleField).toStdString();
        DispatchCommand(Command::StopRadio);
        EXPECT_EQ(Status(), "Arrêt");
    }
    // Titles that change on the air follow.
    StartAndTimeTheSound(0);
    ASSERT_TRUE(RunTurnsUntil([] { return !tk::ControlText(ids::StreamTitleField).isEmpty(); }, 6s));
    const QString first = tk::ControlText(ids::StreamTitleField);
    EXPECT_TRUE(RunTurnsUntil([&] { return tk::ControlText(ids::StreamTitleField) != first; }, 8s)) << first.toStdString();
}

TEST_F(RadioIcecast, ASourceThatDiesEndsTheStream) {
    StartAndTimeTheSound(0);
    ASSERT_EQ(Status(), "Lecture en cours");
    icecast->send("kill /mp3-128");
    EXPECT_TRUE(RunTurnsUntil([&] { return Status().startsWith("Flux interrompu"); }, 20s)) << Status().toStdString();
    decks::RunTurns(500ms);
    EXPECT_EQ(radio().channel, 0u);
}

}  // namespace
