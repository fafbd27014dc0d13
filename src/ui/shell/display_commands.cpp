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
    if (percent == before && percent == kZoomSteps[0])
        text += QStringLiteral(", minimum");
    else if (percent == before && percent == kZoomSteps[std::size(kZoomSteps) - 1])
        text += QStringLiteral(", maximum");
    tk::Announce(text);
}

}  // namespace

void ApplyDisplayChoices() {
    tk::SetZoom(displayOptions().zoomPercent);
    const std::optional<bool> chosen = displayOptions().highContrast;
    tk::SetHighContrast(chosen ? *chosen : tk::DesktopAsksHighContrast());
}

void ShowDisplayChoices() { tk::SetCommandChecked(int(Command::HighContrast), tk::IsHighContrast()); }

void ZoomInCommand() { Zoom(ZoomStep(displayOptions().zoomPercent, 1)); }
void ZoomOutCommand() { Zoom(ZoomStep(displayOptions().zoomPercent, -1)); }
void ZoomResetCommand() { Zoom(100); }

void ToggleHighContrastCommand() {
    const bool on = !tk::IsHighContrast();
    displayOptions().highContrast = on;
    tk::SetHighContrast(on);
    ShowDisplayChoices();
    tk::Announce(on ? QStringLiteral("Contraste élevé activé") : QStringLiteral("Contraste élevé désactivé"));
}
