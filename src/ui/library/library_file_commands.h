// The commands on the library file as a whole: save a copy, replace it by another, empty it.
#pragma once

void BackupLibrary();
// True when another library was loaded; the caller then refreshes the views.
bool OpenLibraryFile();
void EmptyLibrary();
