// Internal: the numbered objects of the toolkit and how they map onto Qt.
#pragma once

#include "events.h"

#include <QElapsedTimer>
#include <QHash>
#include <optional>
#include <QKeyCombination>
#include <QList>
#include <QPointer>
#include <QMainWindow>
#include <QWidget>

class QLayoutItem;
class QMenuBar;
class QTimer;
class QStyle;

namespace tk::detail {

enum class Kind {
    Label,
    TextLabel,
    Button,
    TextField,
    CheckBox,
    TrackBar,
    ComboBox,
    PlainList,
    ListView,
    ProgressBar,
    TextArea,
};

// A top-level window of ours: refuses its own close and reports it instead. A main
// window, so that screen readers meet it as a frame with its title.
class Window : public QMainWindow {
    Q_OBJECT
public:
    Window(int number, int flags);
    int number() const { return number_; }
    int flags() const { return flags_; }
    QHash<int, QTimer *> timers;
    // The size asked at opening, kept to size the window again once its layout is known.
    QSize wanted;
    // The window is never narrower than its menus, so that none goes out of sight behind the
    // bar's end, unless they are wider than the screen.
    void FitMenuBar();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int number_;
    int flags_;
    // Since the window was shown: the window manager frames and places it meanwhile.
    QElapsedTimer shown_;
    QMargins frame_;  // the window manager's frame as last seen
};

struct Control {
    QPointer<QWidget> widget;
    Kind kind;
    int window;
};

Window *FindWindow(int number);
// The command `key` raises in `window` while `focused` has the focus: the focused control's
// own keys first, then the window's shortcuts; nothing for a key the control keeps or no
// shortcut knows.
std::optional<int> ShortcutCommand(int window, int focused, QKeyCombination key);
// The window a widget belongs to, when it is one of ours.
Window *WindowOf(const QObject *object);
// A control's place in a layout: at least 24 by 24 when it is something to press, tick, drag
// or type in.
QLayoutItem *ItemFor(QWidget *widget);
// Sizes the window as near `wanted` as its minimum and the screen's available area allow
// (its frame counted in), and places it inside that area.
void FitOnScreen(Window *window, QSize wanted);
// Once the window manager has framed it: moves the window back inside the available area
// (and makes it smaller, down to its minimum) if its frame leaves the area.
void KeepInsideScreen(Window *window);
// The inner area of window `number`, where controls go; nullptr when it is not open.
QWidget *ClientArea(int number);
Control *FindControl(int number);
QWidget *ControlWidget(int number);
int ControlNumberOf(const QWidget *widget);
void RegisterControl(int number, QWidget *widget, Kind kind, int window);

// Programmatic changes run inside a SilentScope so that they raise no control event.
class SilentScope {
public:
    SilentScope();
    ~SilentScope();
};
bool IsSilent();

void Queue(const Event &event);
void QueueControlEvent(int control, int type);
void EnsureEventFilter();
void InstallMenuAccessibility();
// Turns off Qt's own Alt navigation of menu bars: the menus' keys are ours.
void InstallMenuKeyboard();
// The application's style under the menus' own: the visible focus (focus_style.cpp).
QStyle *VisibleFocus();
// The menus' keys (Alt alone or F10 opens the first menu of the focused window, Left and Right
// go from menu to menu) and what a screen reader is told as they open and close; true when it
// took the event.
bool OpenMenuByKeyboard(QObject *object, QEvent *event);
// An entry of a window's menu was chosen: its command speaks for itself.
void NoteMenuEntryChosen();

}  // namespace tk::detail
