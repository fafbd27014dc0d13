// Routes each command, control event and timer to the part of the player that owns it.
#pragma once

void DispatchCommand(int command);
void DispatchControl(int control, int type);
void DispatchTimer(int window, int timer);
// A close request of `window`: the radio window and the favourites manager close alone (as
// with Ctrl+W) and it returns true; false for a window whose close box ends the program.
bool DispatchClose(int window);
