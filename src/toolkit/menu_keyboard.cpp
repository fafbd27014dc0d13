// A keyboard user reaches the menus as on the desktops our users come from: Alt pressed and
// released alone, or F10, opens the window's first menu (Qt on Linux does neither). Left
// and Right then go from menu to menu, Alt or F10 again leaves them.
//
// Qt's own Alt navigation of the menu bar is turned off: with a screen reader listening, Qt
// hands every key to it and delivers the key again once it is let through, so the bar saw
// each Alt twice and toggled its keyboard mode on and back off, giving the focus back to the
// list under the open menu. The menus' keys have one owner here.
//
// A screen reader follows the menus by their focus events, and Qt sends none in three places:
// a menu opened from the bar names only its first entry, a submenu closed leaves the entry
// that opened it unnamed, and the focus given back to the window's control when the menus
// close is not reported. Those are said here.
#include "registry.h"
#include "row_reporting_list.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QTimer>
#include <QWindow>

namespace tk::detail {
namespace {

class NoAltNavigationStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override {
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// State of the interface thread, the only one that sees keys and menus.
// Alt went down and nothing else since.
bool altAlone = false;
// An entry was chosen: the menus close for its command, which says what comes next.
bool entryChosen = false;

QMenuBar *BarOf(QWidget *widget) {
    // menuWidget(), not menuBar(): a window without menus must not be given an empty bar.
    auto *window = qobject_cast<QMainWindow *>(widget->window());
    auto *bar = window ? qobject_cast<QMenuBar *>(window->menuWidget()) : nullptr;
    return bar && !bar->actions().isEmpty() ? bar : nullptr;
}

// The bar whose menu `menu` is, when it is a menu of a bar and not a submenu.
QMenuBar *BarOfMenu(const QMenu *menu) {
    for (QObject *owner : menu->menuAction()->associatedObjects())
        if (auto *bar = qobject_cast<QMenuBar *>(owner))
            return bar;
    return nullptr;
}

// The visible menu whose highlighted entry opens `menu`.
QMenu *ParentMenuOf(const QMenu *menu) {
    for (QObject *owner : menu->menuAction()->associatedObjects())
        if (auto *parent = qobject_cast<QMenu *>(owner); parent && parent->isVisible())
            return parent->activeAction() == menu->menuAction() ? parent : nullptr;
    return nullptr;
}

void SayFocus(QObject *object, int child = -1) {
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(object, QAccessible::Focus);
    if (child >= 0)
        event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

// The title of a menu of the bar, `step` titles away from `from` (-1 for none), round the bar.
QAction *TitleAfter(QMenuBar *bar, qsizetype from, int step) {
    const QList<QAction *> titles = bar->actions();
    const qsizetype count = titles.size();
    for (qsizetype i = 1; i <= count; ++i) {
        QAction *title = titles[((from + step * i) % count + count) % count];
        if (title->isVisible() && title->isEnabled() && !title->isSeparator() && title->menu())
            return title;
    }
    return nullptr;
}

bool IsMenuObject(const QObject *object) {
    return qobject_cast<const QMenu *>(object) || qobject_cast<const QMenuBar *>(object) ||
           qobject_cast<const QAction *>(object);
}

// Passes on what the menus tell the screen reader and drops the focus news of other objects.
void MenuNewsOnly(QAccessibleEvent *event) {
    if (event->type() == QAccessible::Focus && !IsMenuObject(event->object()))
        return;
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(MenuNewsOnly);
}

// Qt moves from one menu of the bar to another by lending the keyboard focus to the bar and
// giving it back to the window's control, which it reports: the screen reader would name that
// control instead of the new menu.
void ShowMenuOf(QMenuBar *bar, QAction *title) {
    QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(MenuNewsOnly);
    bar->setActiveAction(title);
    QAccessible::installUpdateHandler(previous);
}

// The bar `menu` was opened from, directly or through its parent menus; nullptr for a menu
// of a control (a text field's own menu).
QMenuBar *BarAbove(QMenu *menu) {
    for (QMenu *m = menu; m; m = ParentMenuOf(m))
        if (QMenuBar *bar = BarOfMenu(m))
            return bar;
    return nullptr;
}

void CloseMenus() {
    while (QWidget *popup = QApplication::activePopupWidget()) {
        if (!qobject_cast<QMenu *>(popup))
            return;
        popup->close();
    }
}

// Keys that reach an open menu of a bar. True when the key was taken.
bool MenuKey(QMenu *menu, QKeyEvent *key) {
    QMenuBar *bar = BarAbove(menu);
    if (!bar)
        return false;
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (key->type() == QEvent::KeyRelease) {
        if (key->key() == Qt::Key_Alt && std::exchange(altAlone, false)) {
            CloseMenus();
            return true;
        }
        return false;
    }
    altAlone = key->key() == Qt::Key_Alt && !key->isAutoRepeat() &&
               (key->modifiers() & ~Qt::AltModifier) == Qt::NoModifier;
    if ((key->key() == Qt::Key_F10 && plain) || (key->key() == Qt::Key_Escape && plain && BarOfMenu(menu))) {
        // Qt's Escape would highlight the menu's title again on its way out.
        CloseMenus();
        return true;
    }
    if (!plain || (key->key() != Qt::Key_Left && key->key() != Qt::Key_Right))
        return false;
    QAction *active = menu->activeAction();
    if (key->key() == Qt::Key_Right && active && active->menu() && active->isEnabled())
        return false;  // Qt opens the submenu
    if (key->key() == Qt::Key_Left && !BarOfMenu(menu))
        return false;  // Qt closes the submenu
    const int step = key->key() == Qt::Key_Right ? 1 : -1;
    if (QAction *title = TitleAfter(bar, bar->actions().indexOf(bar->activeAction()), step))
        ShowMenuOf(bar, title);
    return true;
}

// The control that has the focus, and a list's current row, heard again.
void SayFocusedControl() {
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !focus->isActiveWindow() || QApplication::activePopupWidget())
        return;
    SayFocus(focus);
    if (auto *view = qobject_cast<QAbstractItemView *>(focus))
        ReportCurrentRow(view);
}

// The window gets the keyboard back from the closed menu in the window system's own time, and
// the window's own news then come after ours and name the list without its row: the control is
// said once the window has the keyboard again (or at most half a second on).
void SayFocusedControlOnceBack() {
    QWidget *focus = QApplication::focusWidget();
    QWindow *window = focus ? focus->window()->windowHandle() : nullptr;
    if (!window || QGuiApplication::focusWindow() == window) {
        SayFocusedControl();
        return;
    }
    auto *waiting = new QObject(qApp);
    auto say = [waiting] {
        if (waiting->signalsBlocked())
            return;
        waiting->blockSignals(true);
        waiting->deleteLater();
        QMetaObject::invokeMethod(qApp, SayFocusedControl, Qt::QueuedConnection);
    };
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, waiting, [window, say](QWindow *now) {
        if (now == window)
            say();
    });
    QTimer::singleShot(500, waiting, say);
}

// Once Qt has finished closing `menu`: the entry it was opened from, or the control the
// menus were opened over, is heard again.
void MenuClosed(QMenu *menu) {
    QPointer<QMenu> closed(menu);
    QMetaObject::invokeMethod(
        qApp,
        [closed] {
            if (!closed || closed->isVisible())
                return;
            if (QMenu *parent = ParentMenuOf(closed)) {
                SayFocus(parent, parent->actions().indexOf(parent->activeAction()));
                return;
            }
            if (BarOfMenu(closed) && !QApplication::activePopupWidget() && !std::exchange(entryChosen, false))
                SayFocusedControlOnceBack();
        },
        Qt::QueuedConnection);
}

}  // namespace

void InstallMenuKeyboard() {
    static bool installed = false;  // UI thread only
    if (!installed) {
        QApplication::setStyle(new NoAltNavigationStyle(VisibleFocus()));
        installed = true;
    }
}

void NoteMenuEntryChosen() { entryChosen = true; }

bool OpenMenuByKeyboard(QObject *object, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Hide) {
        if (auto *menu = qobject_cast<QMenu *>(object))
            MenuClosed(menu);
        return false;
    }
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !object->isWidgetType())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (QWidget *popup = QApplication::activePopupWidget()) {
        auto *menu = qobject_cast<QMenu *>(popup);
        return menu && object == popup && MenuKey(menu, key);
    }
    QWidget *focus = QApplication::focusWidget();
    if (focus ? object != focus : !static_cast<QWidget *>(object)->isWindow())
        return false;
    if (type == QEvent::KeyPress) {
        altAlone = key->key() == Qt::Key_Alt && (key->modifiers() & ~Qt::AltModifier) == Qt::NoModifier &&
                   !key->isAutoRepeat();
        if (key->key() != Qt::Key_F10 || key->modifiers() != Qt::NoModifier)
            return false;
    } else if (key->key() != Qt::Key_Alt || !std::exchange(altAlone, false)) {
        return false;
    }
    QMenuBar *bar = BarOf(static_cast<QWidget *>(object));
    if (!bar)
        return false;
    entryChosen = false;
    // No entry chosen yet, so that the menu's title is what is heard.
    if (QAction *title = TitleAfter(bar, -1, 1))
        bar->setActiveAction(title);
    return true;
}

}  // namespace tk::detail
