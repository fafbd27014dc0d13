#include "announce.h"

#include "registry.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QPointer>

namespace tk {
namespace detail {
namespace {

// Qt 6.4 has no announcement event. A notification that appears is what Orca speaks without
// moving its focus: the news is the name of a small notification widget of the window, shown
// for the moment of the event and hidden again.
class Announcer : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    QString news;
};

class AccessibleAnnouncer : public QAccessibleWidget {
public:
    explicit AccessibleAnnouncer(Announcer *announcer) : QAccessibleWidget(announcer, QAccessible::Notification) {}
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? static_cast<Announcer *>(widget())->news : QString();
    }
};

QAccessibleInterface *AnnouncerFactory(const QString &className, QObject *object) {
    if (className == QLatin1String(Announcer::staticMetaObject.className()) && object && object->isWidgetType())
        return new AccessibleAnnouncer(static_cast<Announcer *>(object));
    return nullptr;
}

Announcer *AnnouncerOf(QWidget *area) {
    if (auto *existing = area->findChild<Announcer *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    static const bool installed = (QAccessible::installFactory(AnnouncerFactory), true);
    Q_UNUSED(installed);
    auto *announcer = new Announcer(area);
    announcer->setGeometry(0, 0, 1, 1);
    announcer->hide();
    return announcer;
}

}  // namespace
}  // namespace detail

namespace {
void (*announcementWitness)(const QString &) = nullptr;  // UI thread only
}  // namespace

void SetAnnouncementWitness(void (*witness)(const QString &text)) { announcementWitness = witness; }

void Announce(const QString &text) {
    if (announcementWitness)
        announcementWitness(text);
    detail::Window *window = detail::WindowOf(QApplication::activeWindow());
    if (!window)
        window = detail::FindWindow(0);
    if (!window || !QAccessible::isActive())
        return;
    detail::Announcer *announcer = detail::AnnouncerOf(window->centralWidget());
    announcer->news = text;
    announcer->show();
    announcer->hide();
}

}  // namespace tk

#include "announce.moc"
