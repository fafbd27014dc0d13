#include "radio_directory.h"

#include "radio/directory_server.h"
#include "radio/radio_settings.h"
#include "radio/radio_state.h"
#include "radio/station_directory.h"
#include "base/file_rewrite.h"
#include "base/os_services.h"

#include <QDir>
#include <QFile>

namespace {

// What was read of the directory, and whether the server answered this opening's version
// check. UI thread only.
struct Directory {
    std::optional<StationDirectory> stations;
    bool serverAnswered = false;
} directory;

// Through a new file renamed over the old one, so a failed write leaves the old directory.
std::optional<QString> StoreDirectory(const QByteArray &bytes) {
    QDir().mkpath(base::DataFolder());
    if (std::optional<QString> reason = base::ReplaceFile(DirectoryFilePath(), bytes))
        return base::SaveFailureText(*reason, QStringLiteral("de la liste des radios"));
    return std::nullopt;
}

// The directory the player ships, so a first opening without a server still lists stations.
QByteArray StarterDirectory() {
    QFile starter(QStringLiteral(":/radio/radio.json"));
    return starter.open(QIODevice::ReadOnly) ? starter.readAll() : QByteArray();
}

}  // namespace

QString DirectoryFilePath() { return base::DataFolder() + QStringLiteral("/radio.json"); }

DirectoryRequest::DirectoryRequest(const QString &path) {
    PrepareHttp();
    worker_ = std::thread([this, url = RadioServerUrl(path)] {
        HttpLimits limits;
        // As the player always named itself to its directory server.
        limits.userAgent = QByteArrayLiteral("Mozilla/5.0 Gecko/41.0 Firefox/41.0");
        reply_ = HttpGet(url, limits);
        done_ = true;
    });
}

DirectoryRequest::~DirectoryRequest() { worker_.join(); }

QString NoteVersionCheck(const HttpReply &reply) {
    directory.serverAnswered = reply.ok;
    return ServedDirectoryVersion(reply.ok ? reply.body : QByteArray());
}

bool DirectoryToDownload() { return !QFile::exists(DirectoryFilePath()) && directory.serverAnswered; }

std::optional<QString> StoreDownloadedDirectory(const HttpReply &reply) {
    if (reply.tooLarge)
        return QStringLiteral("Annuaire trop volumineux");
    // An error page or a cut transfer would destroy the directory the user has.
    if (!reply.ok || !IsStationDirectory(reply.body))
        return QStringLiteral("Téléchargement impossible.");
    if (std::optional<QString> error = StoreDirectory(reply.body))
        return error;
    directory.stations.reset();
    return std::nullopt;
}

std::optional<QString> AcceptDirectoryVersion(const QString &version) {
    radio().directoryVersion = version;
    return WriteRadioVersion();
}

QStringList ReadRadioDirectory() {
    QStringList errors;
    QByteArray text;
    if (!QFile::exists(DirectoryFilePath())) {
        text = StarterDirectory();
        if (std::optional<QString> error = StoreDirectory(text))
            errors << *error;
    } else if (QFile file(DirectoryFilePath()); file.size() > HttpLimits().maxBytes) {
        // Not from our bounded download: read as damaged rather than taking the memory.
        errors << QStringLiteral("Annuaire trop volumineux");
    } else if (file.open(QIODevice::ReadOnly)) {
        text = file.readAll();
    } else {
        errors << QStringLiteral("Fichier introuvable");
    }
    directory.stations = ParseStationDirectory(text);
    if (!directory.stations) {
        // A file refused for its size has been said already.
        if (errors.isEmpty() || !text.isEmpty())
            errors << QStringLiteral("JSON invalide");
        // A damaged file left alone for the user to see, but never a window without stations.
        directory.stations = ParseStationDirectory(StarterDirectory());
    }
    return errors;
}

QStringList RadioCountries() { return directory.stations ? CountryNames(*directory.stations) : QStringList(); }

QStringList RadioStations(const QString &country) {
    return directory.stations ? StationNames(*directory.stations, country) : QStringList();
}

std::optional<QString> FindStationUrl(const QString &country, const QString &station) {
    return directory.stations ? FindStationUrl(*directory.stations, country, station) : std::nullopt;
}
