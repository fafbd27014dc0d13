// Menu items whose text holds a tab before the key name: Qt would hand the screen
// reader the literal tab. These items get an accessible of ours named "label key".
#include "registry.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QMenu>
#include <QPointer>

namespace tk::detail {
namespace {

// Turns "&Save\tCtrl+S" into "Save Ctrl+S" and "Cut && Paste" into "Cut & Paste". The double
// ampersands are parked as character 1 first, or removing the single ones would take them too.
QString SpokenText(QString text) {
    // A lone "&" marks the access key; "&&" is a literal ampersand.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove('&');
    text.replace(QChar(1), QChar('&'));
    text.replace('\t', ' ');
    return text.trimmed();
}

// Speaks for one entry of one menu and has no children. Both are held by QPointer, which turns
// null when the object is destroyed, so an interface that outlives its menu or action reports
// itself invalid and gives empty answers.
class MenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MenuItemAccessible(QMenu *menu, QAction *action) : menu_(menu), action_(action) {}

    bool isValid() const override { return menu_ && action_; }
    QObject *object() const override { return action_; }
    QWindow *window() const override { return menu_ ? menu_->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(menu_.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        if (!action_)
            return {};
        QString full = action_->text();
        if (t == QAccessible::Name)
            return SpokenText(full);
        if (t == QAccessible::Accelerator) {
            // Only what follows the first tab is the key: "Ctrl+S" for "&Save\tCtrl+S", nothing
            // when there is no tab.
            qsizetype tab = full.indexOf('\t');
            return tab >= 0 ? full.mid(tab + 1) : QString();
        }
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override {
        if (!isValid())
            return {};
        // The menu gives the entry's place in its own coordinates, while accessibility rectangles
        // are in screen coordinates.
        QRect r = menu_->actionGeometry(action_);
        return QRect(menu_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid())
            return s;
        s.focusable = true;
        // An entry is no widget and never holds the keyboard focus, so the menu's highlighted
        // entry counts as focused.
        s.focused = menu_->activeAction() == action_;
        s.disabled = !action_->isEnabled();
        s.invisible = !menu_->isVisible();
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: the action interface is the second base, at another address than this,
        // and a void pointer would lose the adjustment.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override {
        if (name == pressAction() && isValid() && action_->isEnabled()) {
            // The menu is closed first, so the command does not start under an open menu. A
            // disabled entry does nothing.
            menu_->close();
            action_->trigger();
        }
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QMenu> menu_;
    QPointer<QAction> action_;
};

// Returning nullptr leaves the object to Qt's other factories. The class name is tested before the
// cast, which checks nothing itself. An action may sit in several places, such as a toolbar and a
// menu: the first menu found becomes the parent, and an action in no menu is declined. Qt owns the
// interface returned.
QAccessibleInterface *Factory(const QString &className, QObject *object) {
    if (className != QLatin1String("QAction"))
        return nullptr;
    auto *action = static_cast<QAction *>(object);
    if (!action->text().contains('\t'))
        return nullptr;
    for (QObject *owner : action->associatedObjects())
        if (auto *menu = qobject_cast<QMenu *>(owner))
            return new MenuItemAccessible(menu, action);
    return nullptr;
}

}  // namespace

// Calls after the first change nothing.
void InstallMenuAccessibility() {
    static bool installed = false;  // UI thread only
    if (!installed) {
        QAccessible::installFactory(Factory);
        installed = true;
    }
}

}  // namespace tk::detail
