#include "radio_directory.h"

#include "app/settings.h"
#include "radio/directory_server.h"
#include "radio/http_get.h"
#include "radio/radio_state.h"
#include "radio/station_directory.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "toolkit/events.h"
#include "toolkit/os_services.h"
#include "ui/ids.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <atomic>
#include <thread>

namespace {

std::optional<StationDirectory> directory;
QString chosenCountry;
// Whether the server answered this opening's version check: when it did not, the directory
// is not asked of it again (a dead address would be waited for twice).
bool serverAnswered = false;

// The request runs on a thread of its own while the loop keeps turning, so the decks keep
// their moments; the radio window takes no input meanwhile.
HttpReply FetchWhileTurning(const QString &path) {
    PrepareHttp();
    HttpReply reply;
    std::atomic<bool> done = false;
    std::thread worker([&] {
        reply = HttpGet(RadioServerUrl(path));
        done = true;
    });
    tk::WaitWhileTurning(ids::RadioWindow, [&] { return done.load(); });
    worker.join();
    return reply;
}

void Error(const QString &text) { tk::MessageBox(QStringLiteral("Erreur"), text); }

// Through a new file renamed over the old one, so a failed write leaves the old directory.
bool StoreDirectory(const QByteArray &bytes) {
    QDir().mkpath(tk::DataFolder());
    QSaveFile file(DirectoryFilePath());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        Error(QStringLiteral("Impossible d'écrire radio.json"));
        return false;
    }
    return true;
}

// The directory the player ships, so a first opening without a server still lists stations.
QByteArray StarterDirectory() {
    QFile starter(QStringLiteral(":/radio/radio.json"));
    return starter.open(QIODevice::ReadOnly) ? starter.readAll() : QByteArray();
}

}  // namespace

QString DirectoryFilePath() { return tk::DataFolder() + QStringLiteral("/radio.json"); }

void CheckRadioUpdate() {
    ReadRadioVersion();
    const HttpReply reply = FetchWhileTurning(QStringLiteral("/download/radioversion.txt"));
    serverAnswered = reply.ok;
    const QString version = ServedDirectoryVersion(reply.ok ? reply.body : QByteArray());
    if (version.isEmpty()) {
        tk::MessageBox(QString(), QStringLiteral("Impossible de vérifier les mises à jour."));
        return;
    }
    if (SameDirectoryVersion(version, radio().directoryVersion))
        return;
    if (tk::dialogs().askYesNo(QStringLiteral("Une nouvelle Mise à jour des radios"),
                               QStringLiteral(" est disponible.\r\nVoulez-vous la télécharger ?")) != tk::Answer::Yes)
        return;
    // Recorded only once its directory is here, so a failed download is offered again.
    if (DownloadRadioDirectory()) {
        radio().directoryVersion = version;
        WriteRadioVersion();
    }
}

bool DownloadRadioDirectory() {
    const HttpReply reply = FetchWhileTurning(QStringLiteral("/download/radio.json"));
    // An error page or a cut transfer would destroy the directory the user has.
    if (!reply.ok || !IsStationDirectory(reply.body)) {
        Error(QStringLiteral("Téléchargement impossible."));
        return false;
    }
    if (!StoreDirectory(reply.body))
        return false;
    tk::MessageBox(QStringLiteral("Radio"), QStringLiteral("Mise à jour terminée."));
    directory.reset();
    return true;
}

void LoadRadioDirectory() {
    if (!QFile::exists(DirectoryFilePath()) && serverAnswered)
        DownloadRadioDirectory();
    QByteArray text;
    if (!QFile::exists(DirectoryFilePath())) {
        // Nothing downloaded yet: the shipped directory becomes the user's, its version not
        // recorded so that the server's directory is offered as soon as it answers.
        text = StarterDirectory();
        StoreDirectory(text);
    } else if (QFile file(DirectoryFilePath()); file.open(QIODevice::ReadOnly)) {
        text = file.readAll();
    } else {
        Error(QStringLiteral("Fichier introuvable"));
    }
    directory = ParseStationDirectory(text);
    if (!directory)
        Error(QStringLiteral("JSON invalide"));
}

void FillCountryList() {
    tk::ListClear(ids::CountryList);
    if (directory)
        for (const QString &name : CountryNames(*directory))
            tk::ListAddRow(ids::CountryList, {name});
    // The first country chosen with its stations listed: with a single row, no arrow key
    // would select it, and Enter would find an empty station list.
    if (tk::ListCount(ids::CountryList) > 0) {
        tk::ListSelect(ids::CountryList, 0);
        FillStationList(tk::ListText(ids::CountryList, 0));
    }
}

void FillStationList(const QString &country) {
    chosenCountry = country;
    tk::ListClear(ids::StationList);
    if (directory)
        for (const QString &name : StationNames(*directory, country))
            tk::ListAddRow(ids::StationList, {name});
    if (tk::ListCount(ids::StationList) > 0)
        tk::ListSelect(ids::StationList, 0);
}

QString ChosenCountry() { return chosenCountry; }

std::optional<QString> FindStationUrl(const QString &country, const QString &station) {
    return directory ? FindStationUrl(*directory, country, station) : std::nullopt;
}
