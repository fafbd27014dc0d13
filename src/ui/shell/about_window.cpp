#include "ui/shell/about_window.h"

#include "toolkit/controls.h"
#include "toolkit/windows.h"
#include "ui/shell/ids.h"
#include "ui/shell/main_window.h"

void OpenAboutWindow() {
    using namespace ids;
    // A close box, so that the window manager's Alt+F4 closes it too: without one the
    // window tells the window manager it cannot be closed, and the key does nothing.
    tk::OpenWindow(AboutWindow, QStringLiteral("À propos"), 800, 600, tk::WindowTopLeft | tk::WindowCloseBox);
    tk::CreateTextField(AboutWindow, AboutVersionField, QStringLiteral("%1 : en constante évolution").arg(kVersionText),
                        tk::Rect{8, 60, 306, 20}, true);
    tk::SetAccessibleName(AboutVersionField, QStringLiteral("Version"));
    // Placed just above the field, which it would otherwise cover.
    tk::CreateButton(AboutWindow, AboutBackButton, QStringLiteral("Retour"), tk::Rect{210, 36, 80, 24});
    tk::SetClickHandler(AboutBackButton, CloseAboutWindow);
    tk::ActivateWindow(AboutWindow);
    tk::FocusControl(AboutVersionField);
}

void CloseAboutWindow() {
    if (!tk::IsWindowOpen(ids::AboutWindow))
        return;
    tk::CloseWindow(ids::AboutWindow);
    tk::ActivateWindow(ids::MainWindow);
}
