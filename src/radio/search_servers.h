// The servers of the public station directory. It names no fixed host: its servers are the
// addresses of all.api.radio-browser.info, each named by a reverse lookup, tried in a random
// order, the next one when one fails. ONDELYS_STATION_SEARCH_SERVER (host:port, plain HTTP)
// names one server instead.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <random>

inline constexpr const char *kDirectoryServersName = "all.api.radio-browser.info";

// The bases ("https://de1.api.radio-browser.info") of the servers the system's resolver
// names. Blocking: never on the interface thread.
QStringList LookUpDirectoryServers();

// Tests' seam: what stands for the resolver (nothing: the system's). Set before a search.
using ServerLookup = std::function<QStringList()>;
void SetServerLookup(ServerLookup lookup);

// Pure: the order to try `found` in: the one that answered last first, the others shuffled.
QStringList ServerOrder(QStringList found, const QString &preferred, std::mt19937 &random);

// The bases to try for a request, in order: the variable's server alone, else those looked
// up (once, then kept until none answers). Any thread.
QStringList SearchServers();
// What became of a request to `base`: the next request starts with the one that answered;
// when none did, the servers are looked up again next time. Any thread.
void NoteServerAnswered(const QString &base);
void NoteNoServerAnswered();
