// The command table: each command's menu text, keys and handler, in one place. The menus,
// the shortcuts and the dispatch all read it.
#pragma once

#include "ui/shell/command.h"

#include <QStringList>

// Gives the toolkit every command's menu text and keys, for every window; once, at start.
void InstallCommands();
// Runs the command's handler; a command that may change what the main deck plays or which
// automix entry comes next first takes back an advance prepared ahead and not yet heard.
void DispatchCommand(Command command);
// Every key of every window with what it does, a line each, window by window, read from the
// table itself.
QStringList KeyboardHelpLines();
