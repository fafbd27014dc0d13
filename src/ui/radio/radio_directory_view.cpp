#include "ui/radio/radio_directory_view.h"

#include "radio/radio_directory.h"
#include "radio/radio_settings.h"
#include "radio/radio_state.h"
#include "radio/station_directory.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "toolkit/events.h"
#include "ui/shell/ids.h"

namespace {

// The country whose stations the station list shows. UI thread only.
QString chosenCountry;

// The radio window takes no input meanwhile; the loop's periodic work goes on.
HttpReply FetchWhileTurning(const QString &path) {
    DirectoryRequest request(path);
    tk::WaitWhileTurning(ids::RadioWindow, [&] { return request.finished(); });
    return request.reply();
}

void Error(const QString &text) { tk::MessageBox(QStringLiteral("Erreur"), text); }

}  // namespace

void CheckRadioUpdate() {
    ReadRadioVersion();
    const QString version = NoteVersionCheck(FetchWhileTurning(QStringLiteral("/download/radioversion.txt")));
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
    if (DownloadRadioDirectory())
        if (std::optional<QString> error = AcceptDirectoryVersion(version))
            Error(*error);
}

bool DownloadRadioDirectory() {
    const HttpReply reply = FetchWhileTurning(QStringLiteral("/download/radio.json"));
    if (std::optional<QString> error = StoreDownloadedDirectory(reply)) {
        Error(*error);
        return false;
    }
    tk::MessageBox(QStringLiteral("Radio"), QStringLiteral("Mise à jour terminée."));
    return true;
}

void LoadRadioDirectory() {
    if (DirectoryToDownload())
        DownloadRadioDirectory();
    for (const QString &error : ReadRadioDirectory())
        Error(error);
}

void FillCountryList() {
    tk::ListClear(ids::CountryList);
    for (const QString &name : RadioCountries())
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
    for (const QString &name : RadioStations(country))
        tk::ListAddRow(ids::StationList, {name});
    if (tk::ListCount(ids::StationList) > 0)
        tk::ListSelect(ids::StationList, 0);
}

QString ChosenCountry() { return chosenCountry; }
