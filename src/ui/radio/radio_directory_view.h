// The radio window's station directory: the update offered when the server has a new one,
// and the country and station lists.
#pragma once

#include <QString>

// Asks the server's version and offers its directory when it is newer than the one kept.
void CheckRadioUpdate();
// True when a new directory was stored; otherwise the box has said why.
bool DownloadRadioDirectory();
// Reads the directory kept (downloading it first when there is none and the server
// answered), and says what went wrong.
void LoadRadioDirectory();
void FillCountryList();
// Lists the stations of `country`, which becomes the chosen country.
void FillStationList(const QString &country);
QString ChosenCountry();
