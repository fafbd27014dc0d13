// The radio window: the station directory, the favourites and the radio player, and the
// commands of its keys.
#pragma once

void OpenRadioWindow();
void CloseRadioWindowCommand();   // Ctrl+W in the radio window
void StartStationCommand();       // Enter in the radio window
void RadioVolumeCommand(float step);
void StopRadioCommand();          // Escape in the radio window
void CountryChosen();
// The result chosen when the results list, listing some, had the keyboard last of the
// window's lists; else the station playing.
void AddCurrentToFavourites();
// A key in the search field or the tag field, a country or a language chosen: the public
// station search runs again.
void StationQueryChanged();
void OpenFavouritesManagerCommand();  // F2 in the radio window
// Every second (the radio window's timer): a stream that ended or dropped.
void WatchRadioStream();
// After each turn and each radio command: the status line and the title field show what
// the player set since, what it has to say is said, and a failed start is shown in a box.
void ShowRadio();
