// The station directory: its version check and download from the directory server, the
// file kept in the data folder, and the country and station lists of the radio window.
#pragma once

#include <QString>
#include <optional>

QString DirectoryFilePath();

void CheckRadioUpdate();
// True when a new directory was stored.
bool DownloadRadioDirectory();
void LoadRadioDirectory();
void FillCountryList();
// Lists the stations of `country`, which becomes the chosen country.
void FillStationList(const QString &country);
QString ChosenCountry();
std::optional<QString> FindStationUrl(const QString &country, const QString &station);
