/*
 * Changes zoom and contrast on command, stores the choice in the display options, applies it
 * through the toolkit and announces the result. The stored contrast is optional: unset follows the
 * desktop's request at start, while Off is a choice that overrides it. Toggles and check marks go
 * by the contrast in force rather than the stored one, so one that came from the desktop is marked
 * and can be turned off too.
 */
#include "ui/shell/display_commands.h"

#include "app/display_options.h"
#include "toolkit/announce.h"
#include "toolkit/display.h"
#include "toolkit/windows.h"
#include "ui/shell/command.h"

namespace {

void Zoom(int percent) {
    const int before = displayOptions().zoomPercent;
    displayOptions().zoomPercent = percent;
    if (percent != before)
        tk::SetZoom(percent);
    // At an end the key still answers, so that nobody presses on in silence.
    QString text = QStringLiteral("Zoom %1 %").arg(percent);
    // The end is named only if the zoom did not move: arriving at the first step says just the
    // percentage, a press that stays there adds the word.
    if (percent == before && percent == kZoomSteps[0])
        text += QStringLiteral(", minimum");
    else if (percent == before && percent == kZoomSteps[std::size(kZoomSteps) - 1])
        text += QStringLiteral(", maximum");
    tk::Announce(text);
}

tk::Contrast ToolkitContrast(ContrastChoice choice) {
    switch (choice) {
    case ContrastChoice::LightOnDark:
        return tk::Contrast::LightOnDark;
    case ContrastChoice::DarkOnLight:
        return tk::Contrast::DarkOnLight;
    case ContrastChoice::Off:
        break;
    }
    return tk::Contrast::Desktop;
}

// The menu's two choices: each turns its own contrast on, from either other, or off again.
void ToggleContrast(ContrastChoice choice, const QString &name) {
    // With nothing stored and dark on light taken from the desktop, the reverse command finds its
    // contrast in force: `on` is false, Off is stored, and the next start no longer asks the
    // desktop.
    const bool on = tk::CurrentContrast() != ToolkitContrast(choice);
    displayOptions().contrast = on ? choice : ContrastChoice::Off;
    tk::SetContrast(ToolkitContrast(*displayOptions().contrast));
    // Comes after SetContrast, because the marks are read back from the toolkit.
    ShowDisplayChoices();
    tk::Announce(name + (on ? QStringLiteral(" activé") : QStringLiteral(" désactivé")));
}

}  // namespace

void ApplyDisplayChoices() {
    tk::SetZoom(displayOptions().zoomPercent);
    // GNOME's high-contrast theme is dark text on light: the player starts looking alike.
    const std::optional<ContrastChoice> chosen = displayOptions().contrast;
    tk::SetContrast(chosen                          ? ToolkitContrast(*chosen)
                    : tk::DesktopAsksHighContrast() ? tk::Contrast::DarkOnLight
                                                    : tk::Contrast::Desktop);
}

void ShowDisplayChoices() {
    tk::SetCommandChecked(int(Command::HighContrast), tk::CurrentContrast() == tk::Contrast::LightOnDark);
    tk::SetCommandChecked(int(Command::ReverseContrast), tk::CurrentContrast() == tk::Contrast::DarkOnLight);
}

void ZoomInCommand() { Zoom(ZoomStep(displayOptions().zoomPercent, 1)); }
void ZoomOutCommand() { Zoom(ZoomStep(displayOptions().zoomPercent, -1)); }
void ZoomResetCommand() { Zoom(100); }

void ToggleHighContrastCommand() { ToggleContrast(ContrastChoice::LightOnDark, QStringLiteral("Contraste élevé")); }
void ToggleReverseContrastCommand() {
    ToggleContrast(ContrastChoice::DarkOnLight, QStringLiteral("Contraste élevé inversé"));
}
