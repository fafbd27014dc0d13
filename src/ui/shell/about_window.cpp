#include "ui/shell/about_window.h"

#include "toolkit/controls.h"
#include "toolkit/windows.h"
#include "ui/shell/ids.h"
#include "ui/shell/main_window.h"

void OpenAboutWindow() {
    using namespace ids;
    tk::OpenWindow(AboutWindow, QStringLiteral("À propos"), 800, 600, tk::WindowTopLeft);
    tk::CreateTextField(AboutWindow, AboutVersionField, QStringLiteral("%1 : en constante évolution").arg(kVersionText),
                        tk::Rect{8, 60, 306, 20}, true);
    tk::SetAccessibleName(AboutVersionField, QStringLiteral("Version"));
    // Placed just above the field, which it would otherwise cover.
    tk::CreateButton(AboutWindow, AboutBackButton, QStringLiteral("Retour"), tk::Rect{210, 36, 80, 24});
    tk::SetClickHandler(AboutBackButton, [] {
        tk::CloseWindow(AboutWindow);
        tk::ActivateWindow(MainWindow);
    });
    tk::ActivateWindow(AboutWindow);
    tk::FocusControl(AboutVersionField);
}
