// The look of every window: the zoom of its texts and the high-contrast palette.
#pragma once

#include <QColor>

class QPalette;

namespace tk {

// Every text, and the list rows with them, at `percent` of the desktop's font size.
void SetZoom(int percent);
// The desktop's palette, or high contrast: light text on black, or its reverse, dark text on
// white; either with borders and the focus frame at high contrast.
enum class Contrast { Desktop, LightOnDark, DarkOnLight };
void SetContrast(Contrast contrast);
Contrast CurrentContrast();
bool IsHighContrast();  // either high contrast
// The desktop asks for high contrast (GNOME's accessibility setting, read with gsettings
// where it is installed); false when nothing says so.
bool DesktopAsksHighContrast();

namespace detail {
// The width of the focus frame, around a control and around a list's focused row.
inline constexpr int kFocusFrameWidth = 2;
// The colour of the focus frame around the focused control and the focused list row: at
// least 3:1 against the window, the list's base and its selection.
QColor FocusColour(const QPalette &palette);
// The contrast ratio of two colours, 1 to 21 (WCAG's relative luminance).
double ContrastRatio(const QColor &a, const QColor &b);
}  // namespace detail

}  // namespace tk
