// A keyboard user reaches the menus as on the desktops our users come from: Alt pressed and
// released alone, or F10, opens the window's first menu (Qt on Linux does neither). Left
// and Right then go from menu to menu.
#include "registry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>

namespace tk::detail {
namespace {

// Alt went down and nothing else since.
bool altAlone = false;

bool OpenFirstMenu(QWidget *widget) {
    auto *window = qobject_cast<QMainWindow *>(widget->window());
    QMenuBar *bar = window ? window->menuBar() : nullptr;
    if (!bar || bar->actions().isEmpty())
        return false;
    bar->setActiveAction(bar->actions().first());
    return true;
}

}  // namespace

bool OpenMenuByKeyboard(QObject *object, QEvent *event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !object->isWidgetType())
        return false;
    QWidget *focus = QApplication::focusWidget();
    if (focus ? object != focus : !static_cast<QWidget *>(object)->isWindow())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (type == QEvent::KeyPress) {
        altAlone = key->key() == Qt::Key_Alt && (key->modifiers() & ~Qt::AltModifier) == Qt::NoModifier &&
                   !key->isAutoRepeat();
        return key->key() == Qt::Key_F10 && key->modifiers() == Qt::NoModifier &&
               OpenFirstMenu(static_cast<QWidget *>(object));
    }
    if (key->key() != Qt::Key_Alt || !std::exchange(altAlone, false))
        return false;
    return OpenFirstMenu(static_cast<QWidget *>(object));
}

}  // namespace tk::detail
