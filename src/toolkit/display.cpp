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

Contrast contrast = Contrast::Desktop;  // UI thread only

// The colours of a high-contrast palette. Light on dark: a yellow selection, the strongest
// against black, and the focus frame in red, which holds 3:1 against both the black around it
// and the yellow of a selected row. Dark on light: a navy selection under white text, and the
// same red, 3:1 against the white around it and the navy.
struct HighColours {
    QColor text, ground, selection, selectedText, disabledText, mid, link, linkVisited;
};
const HighColours kLightOnDark{Qt::white, Qt::black, QColor(0xff, 0xff, 0x00), Qt::black,
                               QColor(0xb0, 0xb0, 0xb0), QColor(0x80, 0x80, 0x80), QColor(0x00, 0xff, 0xff),
                               QColor(0xff, 0x80, 0xff)};
const HighColours kDarkOnLight{Qt::black, Qt::white, QColor(0x00, 0x00, 0x80), Qt::white,
                               QColor(0x50, 0x50, 0x50), QColor(0x80, 0x80, 0x80), QColor(0x00, 0x00, 0xc0),
                               QColor(0x60, 0x00, 0x60)};
const QColor kHighContrastFocus(0xff, 0x00, 0x00);

QPalette HighContrastPalette(const HighColours &c) {
    QPalette p(c.text, c.ground);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button,
                                         QPalette::ToolTipBase})
            p.setColor(group, role, c.ground);
        // The style's bevels and frames, drawn in these, show as the text's colour.
        for (QPalette::ColorRole role : {QPalette::Light, QPalette::Midlight, QPalette::Dark, QPalette::Shadow})
            p.setColor(group, role, c.text);
        p.setColor(group, QPalette::Mid, c.mid);
        p.setColor(group, QPalette::Highlight, c.selection);
        p.setColor(group, QPalette::HighlightedText, c.selectedText);
        p.setColor(group, QPalette::Link, c.link);
        p.setColor(group, QPalette::LinkVisited, c.linkVisited);
        const QColor text = group == QPalette::Disabled ? c.disabledText : c.text;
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

void SetContrast(Contrast chosen) {
    if (chosen == contrast)
        return;
    Desktop &d = desktop();
    if (!d.palette)
        d.palette = QApplication::palette();
    contrast = chosen;
    switch (chosen) {
    case Contrast::Desktop:
        QApplication::setPalette(*d.palette);
        break;
    case Contrast::LightOnDark:
        QApplication::setPalette(HighContrastPalette(kLightOnDark));
        break;
    case Contrast::DarkOnLight:
        QApplication::setPalette(HighContrastPalette(kDarkOnLight));
        break;
    }
}

Contrast CurrentContrast() { return contrast; }
bool IsHighContrast() { return contrast != Contrast::Desktop; }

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
    if (IsHighContrast())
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
