#include "radio_window.h"

// The radio comes with the radio work still to come; until then its commands do nothing.
void OpenRadioWindow() {}
void CloseRadioWindowCommand() {}
void StartStationCommand() {}
void ChangeRadioVolume(float) {}
void StopRadioCommand() {}
void CountryChosen() {}
void AddCurrentToFavourites() {}
void OpenFavouritesManager() {}
