// The commands that import files: the file box, a folder, a paste from the file manager.
#pragma once

#include <QString>

// Whether folder walks descend into sub-folders; the last folder import's answer.
bool RecurseSubfolders();

void ImportChosenFiles();
void ImportFolderCommand();
void PasteFiles();

// Imports every audio file of the folder, and of its sub-folders when RecurseSubfolders.
void ImportFolder(const QString &folder);
void ImportPastedPath(const QString &path);

// Pasted paths longer than this are refused: a cut path could name another file or folder.
inline constexpr int kPastedPathLimit = 1023;
