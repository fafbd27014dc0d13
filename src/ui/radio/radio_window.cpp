#include "ui/radio/radio_window.h"

#include "app/settings.h"
#include "radio/favourites.h"
#include "radio/radio_player.h"
#include "radio/radio_state.h"
#include "radio/station_search.h"
#include "toolkit/announce.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "toolkit/layouts.h"
#include "toolkit/windows.h"
#include "ui/shell/command.h"
#include "ui/radio/favourites_window.h"
#include "ui/shell/ids.h"
#include "ui/radio/radio_directory_view.h"

#include <algorithm>
#include <optional>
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
    // The search's answers and facets already listed.
    base::Shown results;
    base::Shown countries;
    base::Shown languages;
    // The list the keyboard was on last: the add-to-favourites button adds its choice.
    int lastList = -1;
} view;

// The facets' first rows: no narrowing.
const QString kAnyCountry = QStringLiteral("Tous les pays");
const QString kAnyLanguage = QStringLiteral("Toutes les langues");

void FillFacetList(int list, const QString &any, const std::vector<Facet> &facets) {
    const QString chosen = tk::ListCount(list) > 0 ? tk::ListText(list, std::max(0, tk::ListSelectedIndex(list))) : any;
    std::vector<QString> rows{any};
    for (const Facet &f : facets)
        rows.push_back(f.name);
    tk::ListClear(list);
    for (const QString &row : rows)
        tk::ListAddRow(list, {row});
    const auto at = std::find(rows.begin(), rows.end(), chosen);
    tk::ListSelect(list, at == rows.end() ? 0 : int(at - rows.begin()));
}

// The facet chosen in `list`: its code for a country, its name for a language; empty for
// the first row.
QString ChosenFacet(int list, const std::vector<Facet> &facets, bool code) {
    const int row = tk::ListSelectedIndex(list);
    if (row <= 0 || row > int(facets.size()))
        return {};
    const Facet &f = facets[size_t(row - 1)];
    return code ? f.code : f.name;
}

std::optional<FoundStation> ChosenResult() {
    const std::vector<FoundStation> &results = stationSearch().results.value();
    const int row = tk::ListSelectedIndex(SearchResultsList);
    if (row < 0 || row >= int(results.size()))
        return std::nullopt;
    return results[size_t(row)];
}

void ShowSearch() {
    StationSearchState &s = stationSearch();
    if (view.results.changed(s.results)) {
        tk::ListClear(SearchResultsList);
        for (const FoundStation &station : s.results.value())
            tk::ListAddRow(SearchResultsList, {ResultRowText(station)});
        if (!s.results.value().empty())
            tk::ListSelect(SearchResultsList, 0);
    }
    if (view.countries.changed(s.countries))
        FillFacetList(SearchCountryList, kAnyCountry, s.countries.value());
    if (view.languages.changed(s.languages))
        FillFacetList(SearchLanguageList, kAnyLanguage, s.languages.value());
    for (const QString &news : std::exchange(s.news, {}))
        tk::Announce(news);
}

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
    // The public station search, after the lists in the Tab order.
    tk::CreateLabel(RadioWindow, QStringLiteral("Recherche de stations"), {}, StationSearchField);
    tk::CreateTextField(RadioWindow, StationSearchField, QString(), {}, false);
    tk::CreateLabel(RadioWindow, QStringLiteral("Résultats"), {}, SearchResultsList);
    tk::CreatePlainList(RadioWindow, SearchResultsList, {});
    tk::CreateLabel(RadioWindow, QStringLiteral("Pays de la recherche"), {}, SearchCountryList);
    tk::CreateComboBox(RadioWindow, SearchCountryList, {});
    tk::ListAddRow(SearchCountryList, {kAnyCountry});
    tk::ListSelect(SearchCountryList, 0);
    tk::CreateLabel(RadioWindow, QStringLiteral("Langue"), {}, SearchLanguageList);
    tk::CreateComboBox(RadioWindow, SearchLanguageList, {});
    tk::ListAddRow(SearchLanguageList, {kAnyLanguage});
    tk::ListSelect(SearchLanguageList, 0);
    tk::CreateLabel(RadioWindow, QStringLiteral("Genre"), {}, SearchTagField);
    tk::CreateTextField(RadioWindow, SearchTagField, QString(), {}, false);
    tk::CreateButton(RadioWindow, AddFavouriteButton, QStringLiteral("Ajouter aux favoris"), {});
    // What the player set before the window opened is not shown again.
    view.status.catchUp(radio().status);
    view.title.catchUp(radio().title);
    // A new window starts with no results; the facets already brought are listed.
    AbandonStationSearch();
    stationSearch().results.set({});
    stationSearch().news.clear();
    view.results.catchUp(stationSearch().results);
    FillFacetList(SearchCountryList, kAnyCountry, stationSearch().countries.value());
    FillFacetList(SearchLanguageList, kAnyLanguage, stationSearch().languages.value());
    view.countries.catchUp(stationSearch().countries);
    view.languages.catchUp(stationSearch().languages);
    view.lastList = -1;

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
                                tk::Row({tk::Stack({LabelOf(StationSearchField), StationSearchField}).grow(3),
                                         tk::Stack({LabelOf(SearchCountryList), SearchCountryList}).grow(2),
                                         tk::Stack({LabelOf(SearchLanguageList), SearchLanguageList}).grow(2),
                                         tk::Stack({LabelOf(SearchTagField), SearchTagField}).grow(2)}),
                                tk::Stack({LabelOf(SearchResultsList), SearchResultsList}).grow(1),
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
                   950, 640, tk::WindowCentered | tk::WindowCloseBox);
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
    AbandonStationSearch();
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
    } else if (focus == SearchResultsList) {
        if (std::optional<FoundStation> found = ChosenResult())
            PlayFoundStation(*found);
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
    // A result chosen last, else (no search listed, the keyboard last on another list) the
    // station playing.
    if (std::optional<FoundStation> found = ChosenResult(); found && view.lastList == SearchResultsList) {
        AddToFavourites(Favourite{found->name, found->playUrl(), found->codec, found->id});
        return;
    }
    const RadioState &r = radio();
    if (!r.stationName.isEmpty() && !r.stationAddress.isEmpty())
        AddToFavourites(Favourite{r.stationName, r.stationAddress, r.stationCodec, r.stationId});
}

void StationQueryChanged() {
    const StationSearchState &s = stationSearch();
    SetStationQuery({tk::ControlText(StationSearchField), ChosenFacet(SearchCountryList, s.countries.value(), true),
                     ChosenFacet(SearchLanguageList, s.languages.value(), false), tk::ControlText(SearchTagField)});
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
    if (tk::IsWindowOpen(RadioWindow)) {
        if (const int focus = tk::FocusedControl();
            focus == StationList || focus == FavouritesList || focus == SearchResultsList || focus == CountryList)
            view.lastList = focus;
        ShowSearch();
    }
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
