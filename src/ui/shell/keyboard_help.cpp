#include "ui/shell/keyboard_help.h"

#include "toolkit/controls.h"
#include "toolkit/windows.h"
#include "ui/shell/ids.h"

namespace {

// The main window's control the help was opened from, to go back to. UI thread only.
int cameFrom = -1;

}  // namespace

void OpenKeyboardHelp(const QStringList &lines) {
    using namespace ids;
    if (!tk::IsWindowOpen(KeyboardHelpWindow))
        cameFrom = tk::FocusedControl();
    tk::OpenWindow(KeyboardHelpWindow, QStringLiteral("Aide clavier"), 700, 560, tk::WindowCentered);
    tk::CreateLabel(KeyboardHelpWindow, QStringLiteral("Touches du programme :"), tk::Rect{10, 10, 400, 20},
                    KeyboardHelpText);
    tk::CreateTextArea(KeyboardHelpWindow, KeyboardHelpText, lines.join(QLatin1Char('\n')),
                       tk::Rect{10, 35, 680, 470});
    tk::CreateButton(KeyboardHelpWindow, KeyboardHelpCloseButton, QStringLiteral("Fermer"),
                     tk::Rect{590, 515, 100, 30});
    tk::SetClickHandler(KeyboardHelpCloseButton, CloseKeyboardHelp);
    tk::ActivateWindow(KeyboardHelpWindow);
    tk::FocusControl(KeyboardHelpText);
}

void CloseKeyboardHelp() {
    if (!tk::IsWindowOpen(ids::KeyboardHelpWindow))
        return;
    tk::CloseWindow(ids::KeyboardHelpWindow);
    tk::ActivateWindow(ids::MainWindow);
    if (cameFrom >= 0)
        tk::FocusControl(cameFrom);
}
