#include "ui/radio/radio_window.h"

#include "app/settings.h"
#include "radio/favourites.h"
#include "radio/radio_player.h"
#include "radio/radio_state.h"
#include "toolkit/announce.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "toolkit/layouts.h"
#include "toolkit/windows.h"
#include "ui/shell/command.h"
#include "ui/radio/favourites_window.h"
#include "ui/shell/ids.h"
#include "ui/radio/radio_directory_view.h"

#include <utility>

using namespace ids;

namespace {

// What the radio window keeps of its own. UI thread only.
struct RadioView {
    // Where the keyboard was in the main window when the radio opened: it goes back there.
    int mainWindowFocus = -1;
    // The player's settings of the status line and the title field already shown.
    base::Shown status;
    base::Shown title;
} view;

// While a start asked with Enter connects, the window takes no other start, volume step or
// favourites manager; it says why. Escape and Ctrl+W give the connection up instead.
bool Busy() {
    if (!RadioConnecting())
        return false;
    tk::Announce(QStringLiteral("Connexion en cours..."));
    return true;
}

void CreateRadioControls() {
    tk::CreateTextLabel(RadioWindow, RadioStatus, RadioStatusText(), {}, false);
    tk::CreateTextField(RadioWindow, StreamTitleField, QString(), {}, true);
    tk::SetAccessibleName(StreamTitleField, QStringLiteral("Titre diffusé"));
    tk::CreateLabel(RadioWindow, QStringLiteral("Favoris"), {}, FavouritesList);
    tk::CreatePlainList(RadioWindow, FavouritesList, {});
    tk::CreateLabel(RadioWindow, QStringLiteral("Pays"), {}, CountryList);
    tk::CreatePlainList(RadioWindow, CountryList, {});
    tk::CreateLabel(RadioWindow, QStringLiteral("Stations"), {}, StationList);
    tk::CreatePlainList(RadioWindow, StationList, {});
    tk::CreateButton(RadioWindow, AddFavouriteButton, QStringLiteral("Ajouter aux favoris"), {});
    // What the player set before the window opened is not shown again.
    view.status.catchUp(radio().status);
    view.title.catchUp(radio().title);

    const int menu = tk::AddMenu(RadioWindow, QStringLiteral("Lecture"));
    for (Command command : {Command::PlayStation, Command::StopRadio, Command::RadioVolumeUp, Command::RadioVolumeDown,
                            Command::SpeakRadio})
        tk::AddMenuItem(menu, int(command));
    tk::AddMenuSeparator(menu);

    // The status and the title across the window, the lists below them side by side, each
    // under its label, as a sighted user reads them: countries, their stations, the favourites.
    using tk::LabelOf;
    tk::LayOut(RadioWindow, tk::Stack({
                                RadioStatus,
                                StreamTitleField,
                                tk::Row({tk::Stack({LabelOf(CountryList), CountryList}).grow(2),
                                         tk::Stack({LabelOf(StationList), StationList}).grow(4),
                                         tk::Stack({LabelOf(FavouritesList), FavouritesList}).grow(3)})
                                    .grow(1),
                                tk::Row({tk::Stretch(), AddFavouriteButton}),
                            }));
}

}  // namespace

void OpenRadioWindow() {
    if (!tk::IsWindowOpen(RadioWindow))
        view.mainWindowFocus = tk::FocusedControl();
    tk::OpenWindow(RadioWindow,
                   QStringLiteral("La radio facile ! Enter pour lire, escape pour stoper, et CTRL+W pour fermer la "
                                  "Fenêtre Radio......"),
                   950, 420, tk::WindowCentered | tk::WindowCloseBox);
    ReadSettings();
    CreateRadioControls();
    tk::ActivateWindow(RadioWindow);
    tk::FocusControl(CountryList);
    CheckRadioUpdate();
    LoadRadioDirectory();
    if (std::optional<QString> error = LoadFavourites())
        tk::MessageBox(QStringLiteral("Erreur"), *error);
    FillCountryList();
    FillFavouritesLists();
    tk::StartTimer(RadioWindow, RadioWatchTimer, 1000);
}

void CloseRadioWindowCommand() {
    StopRadio(false);
    ShowRadio();
    // The manager edits what the radio window lists: it goes with it.
    tk::CloseWindow(FavouritesWindow);
    tk::CloseWindow(RadioWindow);
    tk::ActivateWindow(MainWindow);
    // Opened from the menu bar, the radio leaves no control of the main window focused.
    tk::FocusControl(view.mainWindowFocus >= 0 ? view.mainWindowFocus : LibraryList);
}

void StartStationCommand() {
    if (Busy())
        return;
    const int focus = tk::FocusedControl();
    if (focus == StationList) {
        const int row = tk::ListSelectedIndex(StationList);
        PlayStation(ChosenCountry(), row < 0 ? QString() : tk::ListText(StationList, row));
    } else if (focus == FavouritesList) {
        if (std::optional<Favourite> favourite = GetFavourite(tk::ListSelectedIndex(FavouritesList)))
            PlayFavourite(*favourite);
    }
    // A start under way applies these once its stream answers.
    if (!RadioConnecting()) {
        ApplyRadioVolume();
        UpdateStreamTitle();
    }
    ShowRadio();
}

void RadioVolumeCommand(float step) {
    if (!Busy())
        tk::Announce(ChangeRadioVolume(step));
}

void StopRadioCommand() {
    StopRadio(true);
    ShowRadio();
}

void CountryChosen() {
    const int row = tk::ListSelectedIndex(CountryList);
    if (row >= 0)
        FillStationList(tk::ListText(CountryList, row));
}

void AddCurrentToFavourites() {
    const RadioState &r = radio();
    if (!r.stationName.isEmpty() && !r.stationAddress.isEmpty())
        AddToFavourites(r.stationName, r.stationAddress);
}

void OpenFavouritesManagerCommand() {
    if (!Busy())
        OpenFavouritesManager();
}

void WatchRadioStream() {
    CheckRadioStream();
    ShowRadio();
}

void ShowRadio() {
    RadioState &r = radio();
    if (view.status.changed(r.status))
        tk::SetControlText(RadioStatus, r.status.value());
    if (view.title.changed(r.title))
        tk::SetControlText(StreamTitleField, r.title.value());
    for (const QString &news : std::exchange(r.news, {}))
        tk::Announce(news);
    if (!r.failure.isEmpty())
        tk::MessageBox(QStringLiteral("Erreur"), std::exchange(r.failure, {}));
}
