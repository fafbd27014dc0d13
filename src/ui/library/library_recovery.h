// What came of opening the library, told in French; a damaged library's way out.
#pragma once

#include "library/database.h"

// Read-only or unusable: one box that says why. Damaged: the file was kept aside; the user
// chooses to load the backup when there is one, else a new empty library is started.
// Gives what is open afterwards.
LibraryOpening TellLibraryOpening(LibraryOpening opening);
