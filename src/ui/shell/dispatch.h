// Routes each control event, timer and close request to the view or controller that owns it;
// commands go through the command table (ui/commands.h).
#pragma once

void DispatchControl(int control, int type);
void DispatchTimer(int window, int timer);
// A close request of `window`: the radio window and the favourites manager close alone (as
// with Ctrl+W) and it returns true; false for a window whose close box ends the program.
bool DispatchClose(int window);
