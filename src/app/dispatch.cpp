/*
 * Turns the numbers of commands, controls, timers and windows into calls to the player's handlers.
 * Commands and controls are looked up in two constant tables scanned from the top: the first
 * matching row runs its handler and ends the search, and a number without a row is dropped
 * silently. A row can also ask that a prepared automix advance be cancelled just before its
 * handler. Timers and close requests are compared directly, without that step.
 */
#include "dispatch.h"

#include "app/lifecycle.h"
#include "audio/automix.h"
#include "library/import_commands.h"
#include "library/library_files.h"
#include "library/library_view.h"
#include "playlists/m3u_files.h"
#include "playlists/playlist_store.h"
#include "radio/favourites_window.h"
#include "radio/radio_player.h"
#include "radio/radio_window.h"
#include "toolkit/controls.h"
#include "toolkit/events.h"
#include "ui/about_window.h"
#include "ui/automix_commands.h"
#include "ui/deck_commands.h"
#include "ui/effects_panel.h"
#include "ui/ids.h"
#include "ui/keyboard_navigation.h"
#include "ui/output_selectors.h"

#include <iterator>

namespace {

// `mainDeck`: the route may change what the main player plays or which automix entry
// comes next, so an advance prepared ahead and not yet heard is taken back before it runs
// (the next turn prepares it again if it still holds).
struct CommandRoute {
    int command;
    void (*handler)();
    // False unless the row sets it, so a new row that acts on the main deck or the automix list
    // has to say so itself.
    bool mainDeck = false;
};

// Handlers take no arguments, so a row that needs some fixes them in a lambda without captures,
// which converts to a plain function pointer: 45 and 46 both call SeekMain, with -5.0 and +5.0.
// Each number must stay unique, as a second row with the same one would never be reached.
const CommandRoute kCommands[] = {
    {1, OpenRadioWindow},
    {2, CloseRadioWindowCommand},
    {11, EmptyLibrary},
    {12, NewPlaylistCommand},
    {13,
     [] {
         // Only a true result reloads the selector and the view, the latter by artist; on false
         // neither is touched here.
         if (OpenLibraryFile()) {
             RefreshPlaylistSelector();
             LoadLibraryView(QStringLiteral("artist"));
         }
     }},
    {14, BackupLibrary},
    {15, ImportM3uCommand},
    {16, ImportChosenFiles},
    {17, ImportFolderCommand},
    {19, ExportM3uCommand},
    {25, [] {}},
    {27, QuitConfirmation},
    {31, [] { NavigateCommand(31); }},
    {32, [] { NavigateCommand(32); }},
    {33, [] { NavigateCommand(33); }},
    {34, [] { NavigateCommand(34); }},
    {35, DeleteKeyCommand},
    {36, DeletePlaylistCommand},
    {40, PlaySelectedCommand, true},
    {41, StartAutomixCommand, true},
    {42, CrossfadeNextCommand, true},
    {43, CueSelectedCommand},
    {44, StopMainCommand, true},
    {45, [] { SeekMain(-5.0); }, true},
    {46, [] { SeekMain(+5.0); }, true},
    {47, [] { ChangeMasterVolume(+0.05f); }, true},
    {48, [] { ChangeMasterVolume(-0.05f); }, true},
    {49, [] { SeekCue(-5.0); }},
    {50, [] { SeekCue(+5.0); }},
    {51, [] { ChangeCueVolume(+0.05f); }},
    {52, [] { ChangeCueVolume(-0.05f); }},
    {53, AddSelectionToAutomix, true},
    {59, PasteFiles, true},
    {60, TakeAutomixEntryForMove, true},
    {61, PutMovedAutomixEntry, true},
    {70, [] { LoadLibraryView(QStringLiteral("artist")); }},
    {71, [] { LoadLibraryView(QStringLiteral("title")); }},
    {72, [] { LoadLibraryView(QStringLiteral("album")); }},
    {73, [] { LoadLibraryView(QStringLiteral("duration")); }},
    {80, StartStationCommand},
    {81, [] { RadioVolumeCommand(+0.05f); }},
    {82, [] { RadioVolumeCommand(-0.05f); }},
    {85, StopRadioCommand},
    {88, OpenFavouritesManagerCommand},
    {kCloseFavouritesManagerCommand, CloseFavouritesManager},
    {kRemoveFavouriteCommand, RemoveChosenFavourite},
    {3000, AddSelectionToPlaylist},
    {7053, OpenAboutWindow},
};

constexpr int kAnyType = -1;

struct ControlRoute {
    int control;
    int type;  // the event type served, or kAnyType
    void (*handler)();
    bool mainDeck = false;  // as for commands
};

// A control may have several rows if each names a different type, but a kAnyType row above them
// would hide them.
const ControlRoute kControls[] = {
    {ids::CountryList, tk::ControlClick, CountryChosen},
    {ids::AddFavouriteButton, kAnyType, AddCurrentToFavourites},
    {ids::FavouritesEditorList, tk::ControlClick, FavouriteChosenForEditing},
    {ids::FavouriteAddButton, kAnyType, AddFavouriteFromEditor},
    {ids::FavouriteChangeButton, kAnyType, ChangeChosenFavourite},
    {ids::FavouriteRemoveButton, kAnyType, RemoveChosenFavourite},
    {ids::SearchField, tk::ControlTextChanged, [] { PrefixSearch(tk::ControlText(ids::SearchField)); }},
    {ids::PlaylistSelector, kAnyType, PlaylistSelectorEvent},
    {ids::AutomixList, tk::ControlDoubleClick, PlayAutomixRow, true},
    {ids::ClearAutomixButton, kAnyType, ClearAutomix, true},
    {ids::EffectsSwitch, kAnyType, EffectsSwitchClicked},
    {ids::RotationSwitch, kAnyType, ToggleRotation},
    {ids::EchoSwitch, kAnyType, ToggleEcho},
    {ids::FlangerSwitch, kAnyType, ToggleFlanger},
    {ids::RotationSlider, kAnyType, RotationSliderMoved},
    {ids::EchoSlider, kAnyType, EchoSliderMoved},
    {ids::FlangerSlider, kAnyType, FlangerSliderMoved},
    {ids::MainOutputSelector, kAnyType,
     [] {
         // With the row's flag set, the order is: advance cancelled, effects removed, output
         // switched.
         RemoveAllEffects();
         SwitchMainOutput();
     },
     true},
    {ids::CueOutputSelector, kAnyType, SwitchCueOutput},
};

}  // namespace

// Command 45 has the flag, so the advance is cancelled and then SeekMain(-5.0) runs; command 49
// goes straight to SeekCue(-5.0) and leaves a prepared advance alone.
void DispatchCommand(int command) {
    for (const CommandRoute &r : kCommands)
        if (r.command == command) {
            if (r.mainDeck)
                CancelAutomixAdvance();
            return r.handler();
        }
}

void DispatchControl(int control, int type) {
    // Both the control and the type must fit before anything happens: a single click on
    // AutomixList passes its double-click row, reaches the end of the table and cancels nothing.
    for (const ControlRoute &r : kControls)
        if (r.control == control && (r.type == kAnyType || r.type == type)) {
            if (r.mainDeck)
                CancelAutomixAdvance();
            return r.handler();
        }
}

// Calls the same handlers as the two close commands in the table; neither row has the mainDeck
// flag, so going round DispatchCommand skips nothing.
bool DispatchClose(int window) {
    switch (window) {
    case ids::RadioWindow:
        CloseRadioWindowCommand();
        return true;
    case ids::FavouritesWindow:
        CloseFavouritesManager();
        return true;
    default:
        return false;
    }
}

// A timer counts only together with its window, so the same timer number on another window does
// nothing.
void DispatchTimer(int window, int timer) {
    if (window == ids::MainWindow && timer == ids::DeviceCheckTimer)
        CheckDeviceChange();
    if (window == ids::RadioWindow && timer == ids::RadioWatchTimer)
        WatchRadioStream();
}
