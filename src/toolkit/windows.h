// Numbered top-level windows, their menus, shortcuts and timers.
#pragma once

#include <QKeyCombination>
#include <QList>
#include <QString>

namespace tk {

enum WindowFlag {
    WindowCentered = 1,
    WindowCloseBox = 2,     // a close box that raises EventClose (the close itself is refused)
    WindowTopLeft = 4,      // placed at the top left of the screen's available area instead of centred
};

// Opens window `number` about the given size (the controls' area and the menu bar), bounded by
// the screen's available area; tk::LayOut sizes it again from its controls. An open window of
// that number is replaced.
void OpenWindow(int number, const QString &title, int width, int height, int flags);
void CloseWindow(int number);
bool IsWindowOpen(int number);
void SetWindowTitle(int number, const QString &title);
QString WindowTitle(int number);
void ActivateWindow(int number);

// Menus: a menu bar per window; menus and sub-menus are addressed by the handle returned.
int AddMenu(int window, const QString &title);
int AddSubMenu(int menu, const QString &title);
// `text` may hold a tab before the key name shown at the right; screen readers hear a blank instead.
void AddMenuItem(int menu, int command, const QString &text);
// The text a command's menu items show, for the form below; given once, before any window opens.
void SetCommandText(int command, const QString &text);
void AddMenuItem(int menu, int command);
void AddMenuSeparator(int menu);
// The command's menu items show a check mark, set or not; screen readers say it.
void SetCommandChecked(int command, bool checked);

// Shortcuts and control keys are kept by number: given once, before or after the window or
// control opens, they hold for whatever opens under that number.
// Window shortcuts take their key before the focused control of that window sees it.
void AddShortcut(int window, QKeyCombination key, int command);
// A shortcut that acts only while `control` has the focus (the key goes on to the other
// controls of its window as usual: Delete on a list row, while the text fields keep theirs).
void AddControlShortcut(int control, QKeyCombination key, int command);
// Keys that `control` keeps while it has the focus, though its window has shortcuts for
// them (Home and End move a text field's cursor).
void LeaveKeysToControl(int control, const QList<QKeyCombination> &keys);

// A repeating window timer; starting a number in use replaces it.
void StartTimer(int window, int timer, int milliseconds);

}  // namespace tk
