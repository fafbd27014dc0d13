#include "windows.h"

#include "controls.h"
#include "registry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QShowEvent>
#include <QEventLoop>
#include <QWindow>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

namespace tk {
namespace detail {
namespace {

// The windows and menus by number; UI thread only, as every widget.
QHash<int, QPointer<Window>> windows;
QHash<int, QPointer<QMenu>> menus;
int nextMenu = 1;

// A control's key kept for its own use rather than raising a command.
constexpr int kKeptKey = 0;

// The commands' menu texts and keys, given by the program once, by window and control
// number: they hold for every window and control opened under those numbers. UI thread only.
struct Keys {
    QHash<int, QString> texts;
    QHash<int, QHash<QKeyCombination, int>> ofWindow;
    QHash<int, QHash<QKeyCombination, int>> ofControl;
};

Keys &keys() {
    static Keys k;  // UI thread only: the key filter and the menus read it
    return k;
}

}  // namespace

Window::Window(int number, int flags) : number_(number), flags_(flags) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    // A maximise box: the window manager then lets the user maximise the window too.
    Qt::WindowFlags f = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint;
    if (flags & WindowCloseBox)
        f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    setWindowFlags(f);
    auto *client = new QWidget(this);
    client->setObjectName("client");
    setCentralWidget(client);
    client->installEventFilter(this);
}

void Window::closeEvent(QCloseEvent *event) {
    event->ignore();
    if (flags_ & WindowCloseBox)
        Queue({EventClose, number_, 0, 0});
}

bool Window::event(QEvent *event) {
    const bool handled = QMainWindow::event(event);
    // The window manager frames and places the window just after it is mapped, and may put
    // its title bar off the screen: checked when the frame changes and just after showing;
    // once the user has the window, where it goes is the user's.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && isVisible() &&
        frameGeometry() != geometry()) {
        const QMargins frame(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                             frameGeometry().right() - geometry().right(),
                             frameGeometry().bottom() - geometry().bottom());
        if (frame != frame_ || (shown_.isValid() && shown_.elapsed() < 2000))
            KeepInsideScreen(this);
        frame_ = frame;
    }
    return handled;
}

void Window::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        shown_.start();
}

void Window::changeEvent(QEvent *event) {
    QMainWindow::changeEvent(event);
    // The menu bar has its new font by now: its children are told before the window.
    if (event->type() == QEvent::FontChange) {
        FitMenuBar();
        // The layout grows the window to its new minimum on its next pass; then it is kept
        // inside the screen.
        QMetaObject::invokeMethod(this, [this] { if (isVisible()) KeepInsideScreen(this); }, Qt::QueuedConnection);
    }
}

bool Window::eventFilter(QObject *watched, QEvent *event) {
    // The controls' least width changed (a font, a control shown or hidden).
    if (watched == centralWidget() && event->type() == QEvent::LayoutRequest)
        FitMenuBar();
    return QMainWindow::eventFilter(watched, event);
}

void Window::FitMenuBar() {
    QWidget *area = centralWidget();
    if (!menuWidget() || !area)
        return;
    const QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
    const int frame = frameGeometry().width() - geometry().width();
    const int room = (shown ? shown->availableGeometry().width() : 1024) - frame;
    // The window's least size is its layout's, which leaves the menu bar out: the client area
    // holds the bar's width, with its own controls' least width if that is more.
    const int menus = std::min(menuBar()->sizeHint().width(), room);
    const int controls = area->layout() ? area->layout()->totalMinimumSize().width() : 0;
    area->setMinimumWidth(std::max(menus, controls));
}

Window *FindWindow(int number) { return windows.value(number); }

Window *WindowOf(const QObject *object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    return qobject_cast<Window *>(static_cast<const QWidget *>(object)->window());
}

QWidget *ClientArea(int number) {
    Window *w = FindWindow(number);
    return w ? w->centralWidget() : nullptr;
}

}  // namespace detail

using namespace detail;

void OpenWindow(int number, const QString &title, int width, int height, int flags) {
    EnsureEventFilter();
    CloseWindow(number);
    auto *w = new Window(number, flags);
    windows.insert(number, w);
    w->setWindowTitle(title);
    w->wanted = QSize(width, height);
    FitOnScreen(w, w->wanted);
    w->show();
}

void CloseWindow(int number) {
    Window *w = windows.take(number);
    if (!w)
        return;
    for (QObject *child : w->findChildren<QWidget *>()) {
        if (int control = ControlNumberOf(static_cast<QWidget *>(child)); control >= 0)
            FreeControl(control);
    }
    w->hide();
    w->deleteLater();
}

bool IsWindowOpen(int number) { return FindWindow(number) != nullptr; }

void SetWindowTitle(int number, const QString &title) {
    if (Window *w = FindWindow(number))
        w->setWindowTitle(title);
}

QString WindowTitle(int number) {
    Window *w = FindWindow(number);
    return w ? w->windowTitle() : QString();
}

void ActivateWindow(int number) {
    Window *w = FindWindow(number);
    if (!w)
        return;
    w->raise();
    w->activateWindow();
    // The window manager activates in its own time. Until it has, a box opened next would
    // take the other window as its parent and give the keyboard back there when closed,
    // so wait for it a little (questions from a screen reader are answered meanwhile).
    if (QApplication::activeWindow() == w || !w->isVisible())
        return;
    QEventLoop wait;
    QTimer::singleShot(500, &wait, &QEventLoop::quit);
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &wait, [&wait, w] {
        if (QApplication::activeWindow() == w)
            wait.quit();
    });
    wait.exec(QEventLoop::ExcludeUserInputEvents);
}

int AddMenu(int window, const QString &title) {
    Window *w = FindWindow(window);
    if (!w)
        return -1;
    int handle = nextMenu++;
    QMenu *menu = w->menuBar()->addMenu(title);
    w->FitMenuBar();
    QObject::connect(menu, &QMenu::triggered, menu, [] { NoteMenuEntryChosen(); });
    menus.insert(handle, menu);
    return handle;
}

int AddSubMenu(int menu, const QString &title) {
    QMenu *parent = menus.value(menu);
    if (!parent)
        return -1;
    int handle = nextMenu++;
    menus.insert(handle, parent->addMenu(title));
    return handle;
}

void AddMenuItem(int menu, int command, const QString &text) {
    QMenu *m = menus.value(menu);
    if (!m)
        return;
    QAction *action = m->addAction(text);
    action->setData(command);
    QObject *owner = m;
    while (owner && !qobject_cast<Window *>(owner))
        owner = owner->parent();
    int window = owner ? static_cast<Window *>(owner)->number() : -1;
    QObject::connect(action, &QAction::triggered, action,
                     [window, command] { Queue({EventCommand, window, command, 0}); });
}

void AddMenuSeparator(int menu) {
    if (QMenu *m = menus.value(menu))
        m->addSeparator();
}

void SetCommandChecked(int command, bool checked) {
    for (const QPointer<QMenu> &menu : std::as_const(menus)) {
        if (!menu)
            continue;
        for (QAction *action : menu->actions()) {
            if (action->menu() || action->isSeparator() || action->data() != QVariant(command))
                continue;
            action->setCheckable(true);
            action->setChecked(checked);
        }
    }
}

void SetCommandText(int command, const QString &text) { keys().texts.insert(command, text); }

void AddMenuItem(int menu, int command) { AddMenuItem(menu, command, keys().texts.value(command)); }

void AddShortcut(int window, QKeyCombination key, int command) { keys().ofWindow[window].insert(key, command); }

void AddControlShortcut(int control, QKeyCombination key, int command) {
    keys().ofControl[control].insert(key, command);
}

void LeaveKeysToControl(int control, const QList<QKeyCombination> &kept) {
    for (QKeyCombination key : kept)
        keys().ofControl[control].insert(key, kKeptKey);
}

namespace detail {

std::optional<int> ShortcutCommand(int window, int focused, QKeyCombination key) {
    const Keys &k = keys();
    const auto control = k.ofControl.constFind(focused);
    if (control != k.ofControl.constEnd() && control->contains(key)) {
        const int command = control->value(key);
        return command == kKeptKey ? std::nullopt : std::optional<int>(command);
    }
    const auto ofWindow = k.ofWindow.constFind(window);
    if (ofWindow != k.ofWindow.constEnd() && ofWindow->contains(key))
        return ofWindow->value(key);
    return std::nullopt;
}

}  // namespace detail

void StartTimer(int window, int timer, int milliseconds) {
    Window *w = FindWindow(window);
    if (!w)
        return;
    delete w->timers.take(timer);
    auto *t = new QTimer(w);
    QObject::connect(t, &QTimer::timeout, t, [window, timer] { Queue({EventTimer, window, timer, 0}); });
    t->start(milliseconds);
    w->timers.insert(timer, t);
}

}  // namespace tk
