// The commands that import files: the file box, a folder, a paste from the file manager.
#pragma once

#include <QString>
#include <optional>

// The file box's filter: every extension the library imports.
QString AudioFilesFilter();
void ImportChosenFiles();
// The folders imported (by the folder box or a paste) are remembered and followed: brought
// up to date at start-up, then watched each turn, the list reloaded when a row changed.
void FollowImportedFolder(const QString &folder);
void StartFollowingFolders();
void FollowFolderChanges();
// Shows the followed folders; the one chosen is forgotten once the user says so (its
// tracks stay in the library).
void FollowedFoldersCommand();
void ImportFolderCommand();
void PasteFiles();

// Imports every audio file of the folder, and of its sub-folders when RecurseSubfolders,
// into `playlist` when one is given, letting the loop's periodic work run meanwhile.
// Gives the files imported.
int ImportFolder(const QString &folder, std::optional<int> playlist);
// A pasted file or folder, into the playlist on screen; gives the files imported.
int ImportPastedPath(const QString &path);

// Where imports go: the playlist on screen, or the whole library only.
std::optional<int> ShownImportTarget();
// Shows "Erreur" with the database's text when some tracks of the import could not be kept.
void ReportStoreFailures();

// Pasted paths longer than this are refused: a cut path could name another file or folder.
inline constexpr int kPastedPathLimit = 1023;
