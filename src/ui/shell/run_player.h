#pragma once

#include <QStringList>

// From launch to the first turn of the main loop; never returns. `startFiles`: the command line's files.
[[noreturn]] void RunPlayer(const QStringList &startFiles = {});
// The main window and its lists, as start-up builds them (also used by tests).
void BuildMainWindow();
// The files the player was started with (`ondelys FILE...`, a file manager's "Open with"):
// each audio file goes into the library, and the first one plays on the main player.
void OpenStartFiles(const QStringList &arguments);
