// The commands on the library file as a whole: save a copy, replace it by another, empty it.
#pragma once

// Opens the library database; shows "Erreur DB 0" / "Erreur DB 1" for a connection that cannot open.
void OpenLibraryDatabaseShowingErrors();

void BackupLibrary();
// True when another library was loaded; the caller then refreshes the views.
bool OpenLibraryFile();
void EmptyLibrary();
