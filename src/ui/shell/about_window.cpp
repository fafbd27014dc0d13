#include "ui/shell/about_window.h"

#include "toolkit/controls.h"
#include "toolkit/layouts.h"
#include "toolkit/windows.h"
#include "ui/shell/ids.h"
#include "ui/shell/main_window.h"

void OpenAboutWindow() {
    using namespace ids;
    // A close box, so that the window manager's Alt+F4 closes it too: without one the
    // window tells the window manager it cannot be closed, and the key does nothing.
    tk::OpenWindow(AboutWindow, QStringLiteral("À propos"), 800, 600, tk::WindowTopLeft | tk::WindowCloseBox);
    tk::CreateTextField(AboutWindow, AboutVersionField, QStringLiteral("%1 : en constante évolution").arg(kVersionText),
                        {}, true);
    tk::SetAccessibleName(AboutVersionField, QStringLiteral("Version"));
    tk::CreateButton(AboutWindow, AboutBackButton, QStringLiteral("Retour"), {});
    tk::SetClickHandler(AboutBackButton, CloseAboutWindow);
    // The button above the field, as the window always showed them.
    tk::LayOut(AboutWindow, tk::Stack({tk::Row({tk::Stretch(), AboutBackButton}), AboutVersionField, tk::Stretch()}));
    tk::ActivateWindow(AboutWindow);
    tk::FocusControl(AboutVersionField);
}

void CloseAboutWindow() {
    if (!tk::IsWindowOpen(ids::AboutWindow))
        return;
    tk::CloseWindow(ids::AboutWindow);
    tk::ActivateWindow(ids::MainWindow);
}
