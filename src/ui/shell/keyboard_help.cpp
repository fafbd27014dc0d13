/*
 * Shows the key list in its own window and, on closing, gives the focus back to the control it was
 * opened from. That control is kept in a file-level variable between the two calls.
 */
#include "ui/shell/keyboard_help.h"

#include "toolkit/controls.h"
#include "toolkit/layouts.h"
#include "toolkit/windows.h"
#include "ui/shell/ids.h"

namespace {

// The main window's control the help was opened from, to go back to. UI thread only.
int cameFrom = -1;

}  // namespace

void OpenKeyboardHelp(const QStringList &lines) {
    using namespace ids;
    // Asked for again while open, the focus may be inside the help itself, so the control noted
    // the first time is kept.
    if (!tk::IsWindowOpen(KeyboardHelpWindow))
        cameFrom = tk::FocusedControl();
    tk::OpenWindow(KeyboardHelpWindow, QStringLiteral("Aide clavier"), 700, 560, tk::WindowCentered);
    tk::CreateLabel(KeyboardHelpWindow, QStringLiteral("Touches du programme :"), {},
                    KeyboardHelpText);
    tk::CreateTextArea(KeyboardHelpWindow, KeyboardHelpText, lines.join(QLatin1Char('\n')),
                       {});
    tk::CreateButton(KeyboardHelpWindow, KeyboardHelpCloseButton, QStringLiteral("Fermer"), {});
    tk::SetClickHandler(KeyboardHelpCloseButton, CloseKeyboardHelp);
    tk::LayOut(KeyboardHelpWindow, tk::Stack({tk::LabelOf(KeyboardHelpText), KeyboardHelpText,
                                               tk::Row({tk::Stretch(), KeyboardHelpCloseButton})}));
    tk::ActivateWindow(KeyboardHelpWindow);
    tk::FocusControl(KeyboardHelpText);
}

void CloseKeyboardHelp() {
    // A call with the help already closed must not pull the main window forward or move the focus.
    if (!tk::IsWindowOpen(ids::KeyboardHelpWindow))
        return;
    tk::CloseWindow(ids::KeyboardHelpWindow);
    tk::ActivateWindow(ids::MainWindow);
    // A negative number means no control was noted; the main window is then only activated.
    if (cameFrom >= 0)
        tk::FocusControl(cameFrom);
}
