/*
 * Decides which directory servers a search tries, and in what order. SearchServers fills a shared
 * list through a lookup when it is empty, and reorders that list on later calls. The two Note
 * functions feed the outcome back: one names the server to put first, the other empties the list
 * so that the next search looks up again. One mutex guards all of this shared state.
 */
#include "search_servers.h"

#include <QSet>
#include <algorithm>
#include <mutex>
#include <netdb.h>
#include <sys/socket.h>

namespace {

// Shared by the search threads, under its mutex.
struct Servers {
    std::mutex mutex;
    ServerLookup lookup;
    QStringList found;  // empty: to be looked up
    QString preferred;
    std::mt19937 random{std::random_device{}()};
} servers;

}  // namespace

QStringList LookUpDirectoryServers() {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, getaddrinfo may give the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *addresses = nullptr;
    if (getaddrinfo(kDirectoryServersName, nullptr, &hints, &addresses) != 0)
        return {};
    QStringList bases;
    QSet<QString> seen;
    for (const addrinfo *a = addresses; a; a = a->ai_next) {
        char host[NI_MAXHOST] = {};
        // The server's own name, as its certificate has it; an address without one is left out.
        if (getnameinfo(a->ai_addr, a->ai_addrlen, host, sizeof host, nullptr, 0, NI_NAMEREQD) != 0)
            continue;
        const QString base = QStringLiteral("https://") + QString::fromLatin1(host);
        // Several addresses can carry one name, such as an IPv4 and an IPv6 one; the server is
        // then tried once.
        if (!seen.contains(base)) {
            seen.insert(base);
            bases << base;
        }
    }
    freeaddrinfo(addresses);
    return bases;
}

void SetServerLookup(ServerLookup lookup) {
    std::lock_guard lock(servers.mutex);
    servers.lookup = std::move(lookup);
    // Results of the previous lookup are dropped, so the next search calls the new one.
    servers.found.clear();
    servers.preferred.clear();
}

QStringList ServerOrder(QStringList found, const QString &preferred, std::mt19937 &random) {
    std::shuffle(found.begin(), found.end(), random);
    // With a preferred, b, c, a becomes a, b, c. An absent server gives -1 and one already first
    // gives 0: neither needs a move.
    if (const qsizetype at = found.indexOf(preferred); at > 0)
        found.move(at, 0);
    return found;
}

QStringList SearchServers() {
    const QString named = qEnvironmentVariable("ONDELYS_STATION_SEARCH_SERVER");
    if (!named.isEmpty())
        return {QStringLiteral("http://") + named};
    ServerLookup lookup;
    {
        std::lock_guard lock(servers.mutex);
        if (!servers.found.isEmpty())
            return ServerOrder(servers.found, servers.preferred, servers.random);
        lookup = servers.lookup;
    }
    // Outside the mutex: the resolver may take seconds.
    const QStringList found = lookup ? lookup() : LookUpDirectoryServers();
    // Two threads may both have looked up meanwhile; the later one's list stays. An empty list is
    // looked up again next time.
    std::lock_guard lock(servers.mutex);
    servers.found = found;
    return ServerOrder(found, servers.preferred, servers.random);
}

void NoteServerAnswered(const QString &base) {
    std::lock_guard lock(servers.mutex);
    servers.preferred = base;
}

void NoteNoServerAnswered() {
    std::lock_guard lock(servers.mutex);
    servers.found.clear();
    servers.preferred.clear();
}
