// The main window's size and whether it is maximised, as the user left them. Nothing is kept
// (width 0) until the user changes them: only then does the settings file hold them.
#pragma once

struct KeptWindowShape {
    int width = 0;
    int height = 0;
    bool maximised = false;
};

// UI thread only.
KeptWindowShape &keptWindowShape();
