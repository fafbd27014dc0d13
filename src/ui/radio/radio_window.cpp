#include "ui/radio/radio_window.h"

#include "app/settings.h"
#include "radio/favourites.h"
#include "radio/radio_player.h"
#include "radio/radio_state.h"
#include "toolkit/announce.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "toolkit/windows.h"
#include "ui/shell/command.h"
#include "ui/radio/favourites_window.h"
#include "ui/shell/ids.h"
#include "ui/radio/radio_directory_view.h"

#include <utility>

using namespace ids;
using tk::Rect;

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
    tk::CreateTextLabel(RadioWindow, RadioStatus, RadioStatusText(), Rect{20, 20, 450, 25}, false);
    tk::CreateTextField(RadioWindow, StreamTitleField, QString(), Rect{20, 60, 600, 25}, true);
    tk::SetAccessibleName(StreamTitleField, QStringLiteral("Titre diffusé"));
    tk::CreateLabel(RadioWindow, QStringLiteral("Favoris"), Rect{690, 45, 250, 20}, FavouritesList);
    tk::CreatePlainList(RadioWindow, FavouritesList, Rect{690, 70, 250, 280});
    tk::CreatePlainList(RadioWindow, CountryList, Rect{10, 70, 200, 280});
    tk::SetAccessibleName(CountryList, QStringLiteral("Pays"));
    tk::CreatePlainList(RadioWindow, StationList, Rect{220, 70, 460, 280});
    tk::SetAccessibleName(StationList, QStringLiteral("Stations"));
    tk::CreateButton(RadioWindow, AddFavouriteButton, QStringLiteral("Ajouter aux favoris"), Rect{560, 360, 300, 35});
    // What the player set before the window opened is not shown again.
    view.status.catchUp(radio().status);
    view.title.catchUp(radio().title);

    const int menu = tk::AddMenu(RadioWindow, QStringLiteral("Lecture"));
    for (Command command : {Command::PlayStation, Command::StopRadio, Command::RadioVolumeUp, Command::RadioVolumeDown,
                            Command::SpeakRadio})
        tk::AddMenuItem(menu, int(command));
    tk::AddMenuSeparator(menu);
}

}  // namespace

void OpenRadioWindow() {
    if (!tk::IsWindowOpen(RadioWindow))
        view.mainWindowFocus = tk::FocusedControl();
    // Wider than the 700 its controls were laid out for, so the favourites are on screen.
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
