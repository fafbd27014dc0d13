/*
 * Sends control events, timers and close requests from the main loop to the functions that serve
 * them. A control event is looked up in a constant table by control number and event type; the
 * first row that fits runs and ends the search, and an event with no row is dropped. Rows marked
 * as touching the main deck first withdraw a prepared automix advance. Close requests report back
 * whether they were served, because the loop takes an unserved one as a request to end the
 * program.
 */
#include "ui/shell/dispatch.h"

#include "audio/automix.h"
#include "toolkit/controls.h"
#include "toolkit/events.h"
#include "ui/decks/automix_commands.h"
#include "ui/decks/effects_panel.h"
#include "ui/radio/favourites_window.h"
#include "ui/shell/about_window.h"
#include "ui/shell/ids.h"
#include "ui/shell/keyboard_navigation.h"
#include "ui/decks/output_selectors.h"
#include "ui/library/playlist_commands.h"
#include "ui/radio/radio_window.h"

namespace {

constexpr int kAnyType = -1;

struct ControlRoute {
    int control;
    int type;  // the event type served, or kAnyType
    // A plain function pointer: the lambdas in the table convert to it because they capture
    // nothing.
    void (*handler)();
    // The event may change what the main deck plays or which automix entry comes next: an
    // advance prepared ahead and not yet heard is taken back first.
    bool mainDeck = false;
};

const ControlRoute kControls[] = {
    {ids::CountryList, tk::ControlClick, CountryChosen},
    {ids::AddFavouriteButton, kAnyType, AddCurrentToFavourites},
    {ids::StationSearchField, tk::ControlTextChanged, StationQueryChanged},
    {ids::SearchTagField, tk::ControlTextChanged, StationQueryChanged},
    {ids::SearchCountryList, tk::ControlClick, StationQueryChanged},
    {ids::SearchLanguageList, tk::ControlClick, StationQueryChanged},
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
         // Effects come off before the output changes, not after.
         RemoveAllEffects();
         SwitchMainOutput();
     },
     true},
    {ids::CueOutputSelector, kAnyType, SwitchCueOutput},
};

}  // namespace

void DispatchControl(int control, int type) {
    for (const ControlRoute &r : kControls)
        if (r.control == control && (r.type == kAnyType || r.type == type)) {
            // Must come before the handler: a double-click in AutomixList withdraws the prepared
            // advance, then PlayAutomixRow runs.
            if (r.mainDeck)
                CancelAutomixAdvance();
            return r.handler();
        }
}

// On true RunOneTurn blanks the event, so RunMainLoop does not see that close and keeps turning.
bool DispatchClose(int window) {
    switch (window) {
    case ids::RadioWindow:
        CloseRadioWindowCommand();
        return true;
    case ids::FavouritesWindow:
        CloseFavouritesManager();
        return true;
    case ids::AboutWindow:
        CloseAboutWindow();
        return true;
    default:
        return false;
    }
}

// Window and timer are tested together, since a timer number counts only within its window: timer
// 1 of another window does not reach WatchRadioStream.
void DispatchTimer(int window, int timer) {
    if (window == ids::MainWindow && timer == ids::DeviceCheckTimer)
        CheckDeviceChange();
    if (window == ids::RadioWindow && timer == ids::RadioWatchTimer)
        WatchRadioStream();
}
