/*
 * Holds the one set of display choices, made on first use, and keeps every zoom on a listed step.
 */
#include "app/display_options.h"

#include <algorithm>
#include <iterator>

DisplayOptions &displayOptions() {
    static DisplayOptions options;
    return options;
}

int ZoomChoice(int percent) {
    return std::find(std::begin(kZoomSteps), std::end(kZoomSteps), percent) != std::end(kZoomSteps) ? percent : 100;
}

int ZoomStep(int percent, int direction) {
    const auto at = std::find(std::begin(kZoomSteps), std::end(kZoomSteps), ZoomChoice(percent));
    // From 110, ZoomChoice gives 100, so +1 leads to 125; from 300, +1 stays at 300.
    const auto index = std::clamp<std::ptrdiff_t>(at - std::begin(kZoomSteps) + direction, 0,
                                                  std::ssize(kZoomSteps) - 1);
    return kZoomSteps[index];
}
