#include "display.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>

namespace tk {
namespace {

// The desktop's font and palette, as they were before the player changed either; UI thread only.
struct Desktop {
    std::optional<QFont> font;
    std::optional<QPalette> palette;
};

Desktop &desktop() {
    static Desktop d;
    return d;
}

bool highContrast = false;  // UI thread only

// Yellow selection, the strongest against black; the focus frame in red, which holds 3:1
// against both the black around it and the yellow of a selected row.
const QColor kHighContrastSelection(0xff, 0xff, 0x00);
const QColor kHighContrastFocus(0xff, 0x00, 0x00);

QPalette HighContrastPalette() {
    const QColor black(0, 0, 0), white(0xff, 0xff, 0xff);
    QPalette p(white, black);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, black);
        p.setColor(group, QPalette::Base, black);
        p.setColor(group, QPalette::AlternateBase, black);
        p.setColor(group, QPalette::Button, black);
        p.setColor(group, QPalette::ToolTipBase, black);
        p.setColor(group, QPalette::Light, white);
        p.setColor(group, QPalette::Midlight, white);
        p.setColor(group, QPalette::Mid, QColor(0x80, 0x80, 0x80));
        p.setColor(group, QPalette::Dark, white);
        p.setColor(group, QPalette::Shadow, white);
        p.setColor(group, QPalette::Highlight, kHighContrastSelection);
        p.setColor(group, QPalette::HighlightedText, black);
        p.setColor(group, QPalette::Link, QColor(0x00, 0xff, 0xff));
        p.setColor(group, QPalette::LinkVisited, QColor(0xff, 0x80, 0xff));
        const QColor text = group == QPalette::Disabled ? QColor(0xb0, 0xb0, 0xb0) : white;
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                         QPalette::BrightText, QPalette::ToolTipText, QPalette::PlaceholderText})
            p.setColor(group, role, text);
    }
    return p;
}

double Luminance(const QColor &c) {
    const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

}  // namespace

void SetZoom(int percent) {
    Desktop &d = desktop();
    if (!d.font)
        d.font = QApplication::font();
    QFont font = *d.font;
    // A font given in pixels (rare on a desktop) scales in pixels.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * percent / 100.0);
    else
        font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * percent / 100.0))));
    QApplication::setFont(font);
}

void SetHighContrast(bool on) {
    if (on == highContrast)
        return;
    Desktop &d = desktop();
    if (!d.palette)
        d.palette = QApplication::palette();
    highContrast = on;
    QApplication::setPalette(on ? HighContrastPalette() : *d.palette);
}

bool IsHighContrast() { return highContrast; }

bool DesktopAsksHighContrast() {
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty())
        return false;
    QProcess query;
    query.start(gsettings, {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.a11y.interface"),
                            QStringLiteral("high-contrast")});
    // A missing schema makes it fail at once; a hung session bus must not hold the start.
    if (!query.waitForFinished(2000)) {
        query.kill();
        query.waitForFinished(500);
        return false;
    }
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
           query.readAllStandardOutput().trimmed() == "true";
}

namespace detail {

QColor FocusColour(const QPalette &palette) {
    if (highContrast)
        return kHighContrastFocus;
    // The text's colour stands out from the window, the list's base and its selection alike.
    return palette.color(QPalette::Active, QPalette::Text);
}

double ContrastRatio(const QColor &a, const QColor &b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace detail
}  // namespace tk
