// Routes each command, control event and timer to the part of the player that owns it.
#pragma once

void DispatchCommand(int command);
void DispatchControl(int control, int type);
void DispatchTimer(int window, int timer);
