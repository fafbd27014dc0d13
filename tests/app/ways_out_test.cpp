// Every way the player ends leaves the library database closed: its write-ahead log folded
// back into the file and removed, with what was written kept. The player is the real one,
// from its start-up, in a process of its own (each road ends the process).
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QString kQuestion = QStringLiteral("yes/no/cancel (Non focused)|Quitter|Voulez-vous réellement quitter ?");
const QString kNewPlaylist = QStringLiteral("input|Nouvelle playlist|Nom de la playlist :");

enum class Hindrance {
    None,
    SecondInstance,  // another instance holds the lock
    NoSoundServer,   // no sound server answers, nor a sound card
};

struct Road {
    const char *name;
    QStringList arguments;  // the worker's road and answers
    Hindrance hindrance;
    QStringList boxes;      // every box the player shows, in order
    QStringList playlists;  // what the library file holds afterwards
};

QStringList PlaylistNames(const QString &file) {
    QStringList names;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM playlists ORDER BY name", -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW)
                names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return names;
}

// A library of a few tracks, so that start-up reads rows through a connection of its own.
void MakeLibrary(const QString &file) {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    const char *script =
        "PRAGMA journal_mode=WAL;"
        "CREATE TABLE tracks (path TEXT PRIMARY KEY,artist TEXT,title TEXT,album TEXT,duration TEXT,modified INTEGER);"
        "CREATE TABLE playlists (id INTEGER PRIMARY KEY AUTOINCREMENT,name TEXT UNIQUE);"
        "CREATE TABLE playlist_tracks (playlist_id INTEGER,track_path TEXT);"
        "INSERT INTO tracks VALUES('/music/a.mp3','Aline','Un','A','00:03',0),('/music/b.mp3','Berger','Deux','B','00:04',0);";
    EXPECT_EQ(sqlite3_exec(db, script, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

TEST(WaysOut, EachRoadClosesTheLibraryAndEndsWithCodeZero) {
    const Road roads[] = {
        {"Quitter answered Oui", {"quit", "oui"}, Hindrance::None, {kNewPlaylist, kQuestion}, {"Gardée"}},
        {"Quitter answered Non, then Oui", {"quit", "non", "oui"}, Hindrance::None, {kNewPlaylist, kQuestion, kQuestion},
         {"Gardée"}},
        {"close box answered Oui", {"close", "oui"}, Hindrance::None, {kNewPlaylist, kQuestion}, {"Gardée"}},
        {"close box answered Annuler, then Oui", {"close", "annuler", "oui"}, Hindrance::None,
         {kNewPlaylist, kQuestion, kQuestion}, {"Gardée"}},
        {"second instance: fatal end", {"none"}, Hindrance::SecondInstance,
         {QStringLiteral("message|Lecteur|Le lecteur est déjà en cours d'exécution.")}, {}},
        // The box's first line, then why and what to do, on lines of their own.
        {"no sound server: fatal end, told why", {"none"}, Hindrance::NoSoundServer,
         {QStringLiteral("message|Erreur|Initialisation Audio impossible"),
          QStringLiteral("Aucun serveur de son ne répond : ni PulseAudio ni PipeWire."),
          QStringLiteral("Démarrez-en un (par exemple « systemctl --user start pipewire pipewire-pulse » ou "
                         "« pulseaudio --start »), puis relancez Ondelys.")},
         {}},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        QTemporaryDir home;
        const QString data = home.filePath("data"), run = home.filePath("run"), capture = home.filePath("capture");
        QDir().mkpath(data + "/Ondelys");
        QDir().mkpath(capture);
        ASSERT_EQ(mkdir(QFile::encodeName(run).constData(), 0700), 0);
        const QString library = data + "/Ondelys/bibliotheque.db";
        MakeLibrary(library);

        int lock = -1;
        if (road.hindrance == Hindrance::SecondInstance) {
            ASSERT_EQ(mkdir(QFile::encodeName(run + "/ondelys").constData(), 0700), 0);
            lock = open(QFile::encodeName(run + "/ondelys/instance.lock").constData(), O_RDWR | O_CREAT, 0600);
            ASSERT_GE(lock, 0);
            ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
        }

        QProcess player;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", data);
        env.insert("XDG_RUNTIME_DIR", run);
        if (road.hindrance == Hindrance::NoSoundServer) {
            // A server named where none listens, and SDL kept off the machine's own cards.
            env.insert("PULSE_SERVER", "unix:" + run + "/pulse/native");
            env.insert("SDL_AUDIODRIVER", "pulseaudio");
            env.remove("ONDELYS_AUDIO_OUTPUT");
        } else {
            env.insert("ONDELYS_AUDIO_OUTPUT", "capture:" + capture);
        }
        env.insert("QT_QPA_PLATFORM", "offscreen");
        player.setProcessEnvironment(env);
        player.setWorkingDirectory(home.path());
        player.start(QStringLiteral(WAY_OUT_WORKER), road.arguments);
        ASSERT_TRUE(player.waitForFinished(60000)) << "the player did not end";
        if (lock >= 0)
            close(lock);

        EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(player.exitCode(), 0);
        const QStringList boxes = QString::fromUtf8(player.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        EXPECT_EQ(boxes, road.boxes) << player.readAllStandardError().toStdString();
        EXPECT_FALSE(QFile::exists(library + "-wal")) << "write-ahead log left behind";
        EXPECT_FALSE(QFile::exists(library + "-shm")) << "shared-memory index left behind";
        EXPECT_EQ(PlaylistNames(library), road.playlists);
    }
}

}  // namespace
