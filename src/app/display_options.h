// How the windows look, as the user chose it in the "Affichage" menu; the settings file
// keeps it. The desktop's own font size and high-contrast wish come on top of, or before, it.
#pragma once

#include <optional>

// The file's numbers: 0 the desktop's palette, 1 light text on black, 2 dark text on white.
enum class ContrastChoice { Off = 0, LightOnDark = 1, DarkOnLight = 2 };

struct DisplayOptions {
    // The player's own zoom of every text, one of kZoomSteps, for desktops that do not scale.
    int zoomPercent = 100;
    // The contrast as chosen in the menu; nothing: as the desktop asks.
    std::optional<ContrastChoice> contrast;
};

inline constexpr int kZoomSteps[] = {100, 125, 150, 175, 200, 250, 300};

// UI thread only.
DisplayOptions &displayOptions();
// A zoom read from the file: the step it names, else 100.
int ZoomChoice(int percent);
// The step `direction` steps (+1, -1) from `percent`, held at 100 and 300.
int ZoomStep(int percent, int direction);
