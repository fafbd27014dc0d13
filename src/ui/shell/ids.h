// Numbers of windows, controls, commands and timers that every part of the player shares.
#pragma once

namespace ids {

enum Window {
    MainWindow = 0,
    RadioWindow = 1,
    FavouritesWindow = 3,
    ImportProgressWindow = 5,
    AboutWindow = 7050,
    KeyboardHelpWindow = 7060,
};

enum Control {
    NowPlayingField = 2,
    PlaylistSelector = 9,
    LibraryList = 8,
    AutomixList = 10,
    ClearAutomixButton = 56,
    EffectsSwitch = 351,
    FlangerSwitch = 352,
    RotationSwitch = 353,
    EchoSwitch = 354,
    RotationSlider = 356,
    EchoSlider = 357,
    FlangerSlider = 358,
    TimeDisplay = 900,
    MainOutputSelector = 1000,
    CueOutputSelector = 1001,
    SearchField = 2000,
    RadioStatus = 4,
    StreamTitleField = 5,
    CountryList = 6,
    StationList = 7,
    AddFavouriteButton = 86,
    FavouritesList = 87,
    FavouritesEditorList = 89,
    FavouriteNameField = 90,
    FavouriteUrlField = 91,
    FavouriteAddButton = 92,
    FavouriteChangeButton = 93,
    FavouriteRemoveButton = 94,
    StationSearchField = 95,
    SearchResultsList = 96,
    SearchCountryList = 97,
    SearchLanguageList = 98,
    SearchTagField = 99,
    AboutVersionField = 7051,
    AboutBackButton = 7052,
    KeyboardHelpText = 7061,
    KeyboardHelpCloseButton = 7062,
    ImportProgressFile = 5001,
    ImportProgressCount = 5002,
    ImportProgressBar = 5003,
};

enum Timer {
    DeviceCheckTimer = 50,
    RadioWatchTimer = 1,   // of the radio window
};

// The text of the playlist selector's first row, which stands for the whole library.
inline constexpr const char *kAllMusic = "Toutes les musiques";

}  // namespace ids
