// The station directory: its version check and download from the directory server, the
// file kept in the data folder, and its countries and stations.
#pragma once

#include "radio/http_get.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>
#include <thread>

QString DirectoryFilePath();

// One request to the directory server, on a thread of its own so that the caller's loop
// keeps turning (the decks keep their moments). Made, polled and destroyed on the UI
// thread; the destructor joins the thread.
class DirectoryRequest {
public:
    // `path` on the server, e.g. "/download/radio.json".
    explicit DirectoryRequest(const QString &path);
    ~DirectoryRequest();
    DirectoryRequest(const DirectoryRequest &) = delete;
    DirectoryRequest &operator=(const DirectoryRequest &) = delete;

    bool finished() const { return done_.load(); }
    // Once finished.
    const HttpReply &reply() const { return reply_; }

private:
    HttpReply reply_;
    std::atomic<bool> done_{false};
    std::thread worker_;
};

// The version the server's answer to the version check names; empty when it named none.
// Whether the server answered is kept for this opening: when it did not, the directory is
// not asked of it again (a dead address would be waited for twice).
QString NoteVersionCheck(const HttpReply &reply);
// Nothing stored yet while the server answered: the directory is downloaded first.
bool DirectoryToDownload();
// Keeps a downloaded directory; the message for a box when it is not worth keeping or
// cannot be written (the directory the user had is then left as it was).
std::optional<QString> StoreDownloadedDirectory(const HttpReply &reply);
// Records the version of the directory just stored, in the radio settings file; the
// message for a box when it cannot be written (the update is then offered again).
std::optional<QString> AcceptDirectoryVersion(const QString &version);
// Reads the stored directory; with none, the one the player ships becomes the user's, its
// version not recorded so that the server's directory is offered as soon as it answers.
// The messages of what went wrong, in order.
QStringList ReadRadioDirectory();

QStringList RadioCountries();
QStringList RadioStations(const QString &country);
std::optional<QString> FindStationUrl(const QString &country, const QString &station);
