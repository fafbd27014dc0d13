// The radio window: the station directory, the favourites and the radio player.
#pragma once

void OpenRadioWindow();
void CloseRadioWindowCommand();   // Ctrl+W in the radio window
void StartStationCommand();       // Enter in the radio window
void RadioVolumeCommand(float step);
void StopRadioCommand();          // Escape in the radio window
void CountryChosen();
void AddCurrentToFavourites();
void OpenFavouritesManagerCommand();  // F2 in the radio window
