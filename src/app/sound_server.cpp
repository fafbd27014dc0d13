/*
 * Finds out whether a local sound server is there by trying to connect to its Unix socket.
 * SoundServerMayAnswer picks the candidate paths from the environment and hands them to Listens,
 * stopping at the first that accepts. A non-empty PULSE_SERVER decides alone; the runtime
 * directory counts only without it.
 */
#include "app/sound_server.h"

#include <QStringList>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Connects and closes again without sending anything, so the server sees just a brief client.
bool Listens(const QByteArray &path) {
    sockaddr_un address{};
    // A path as long as sun_path is refused too: the zeroed byte left after the copy ends the
    // string.
    if (path.isEmpty() || size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool answered = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return answered;
}

}  // namespace

bool SoundServerMayAnswer() {
    const QByteArray named = qgetenv("PULSE_SERVER");
    if (!named.isEmpty()) {
        // A list of servers tried in turn: "unix:PATH", "PATH", or a remote one.
        for (const QByteArray &server : named.split(' ')) {
            // Two spaces in a row make split give an empty piece, which names no server.
            if (server.isEmpty())
                continue;
            QByteArray path = server;
            if (path.startsWith("unix:"))
                path = path.mid(5);
            else if (!path.startsWith('/'))
                return true;
            if (Listens(path))
                return true;
        }
        return false;
    }
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return false;
    return Listens(runtime + "/pulse/native") || Listens(runtime + "/pipewire-0");
}

QString NoSoundServerAdvice() {
    return QStringLiteral(
        "Aucun serveur de son ne répond : ni PulseAudio ni PipeWire.\n"
        "Démarrez-en un (par exemple « systemctl --user start pipewire pipewire-pulse » ou "
        "« pulseaudio --start »), puis relancez Ondelys.");
}
