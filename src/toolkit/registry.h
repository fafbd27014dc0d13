// Internal: the numbered objects of the toolkit and how they map onto Qt.
#pragma once

#include "events.h"

#include <QHash>
#include <QKeyCombination>
#include <QList>
#include <QPointer>
#include <QMainWindow>
#include <QWidget>

class QMenuBar;
class QTimer;

namespace tk::detail {

enum class Kind { Label, TextLabel, Button, TextField, CheckBox, TrackBar, ComboBox, PlainList, ListView, ProgressBar };

// A top-level window of ours: refuses its own close and reports it instead. A main
// window, so that screen readers meet it as a frame with its title.
class Window : public QMainWindow {
    Q_OBJECT
public:
    Window(int number, int flags);
    int number() const { return number_; }
    QHash<QKeyCombination, int> shortcuts;
    QHash<int, QTimer *> timers;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    int number_;
    int flags_;
};

inline constexpr int kKeptKey = 0;

struct Control {
    QPointer<QWidget> widget;
    Kind kind;
    int window;
    // Keys that mean something else while the control has the focus: the command they raise
    // there, or kKeptKey for the control's own use of them. Both go before its window's shortcuts.
    QHash<QKeyCombination, int> keys;
};

Window *FindWindow(int number);
// The window a widget belongs to, when it is one of ours.
Window *WindowOf(const QObject *object);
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
// The menus' keys (Alt alone or F10 opens the first menu of the focused window, Left and Right
// go from menu to menu) and what a screen reader is told as they open and close; true when it
// took the event.
bool OpenMenuByKeyboard(QObject *object, QEvent *event);
// An entry of a window's menu was chosen: its command speaks for itself.
void NoteMenuEntryChosen();

}  // namespace tk::detail
