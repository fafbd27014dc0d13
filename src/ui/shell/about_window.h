#pragma once

void OpenAboutWindow();
// Closes it and goes back to the main window; nothing when it is not open.
void CloseAboutWindow();
