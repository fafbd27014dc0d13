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
// for the moment of the event and hidden again. Orca asks for the name when it comes to the
// event, often after the next news: one widget renamed at once made it say the second text
// twice and the first never. Each news takes the next widget of a ring, so that a text stays
// on its widget for the eight news that follow.
class Announcer : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    QString news;
    int place = 0;  // in the area's ring
};

class AccessibleAnnouncer : public QAccessibleWidget {
public:
    explicit AccessibleAnnouncer(Announcer *announcer) : QAccessibleWidget(announcer, QAccessible::Notification) {}
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? static_cast<Announcer *>(widget())->news : QString();
    }
};

// Orca says "notification" before every notification's text, except for a notification
// inside a status bar: the ring lives in a status area of one transparent pixel, which must be
// shown for its notifications to appear.
class StatusArea : public QWidget {
    Q_OBJECT
public:
    explicit StatusArea(QWidget *parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 0, 1, 1);
        show();
    }
};

QAccessibleInterface *AnnouncerFactory(const QString &className, QObject *object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String(Announcer::staticMetaObject.className()))
        return new AccessibleAnnouncer(static_cast<Announcer *>(object));
    if (className == QLatin1String(StatusArea::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::StatusBar);
    return nullptr;
}

constexpr int kRing = 8;

// The area's announcer for the next news.
Announcer *NextAnnouncerOf(QWidget *area) {
    static const bool installed = (QAccessible::installFactory(AnnouncerFactory), true);
    Q_UNUSED(installed);
    auto *status = area->findChild<StatusArea *>(QString(), Qt::FindDirectChildrenOnly);
    if (!status)
        status = new StatusArea(area);
    area = status;
    const QVariant last = area->property("lastAnnouncer");
    const int next = last.isValid() ? (last.toInt() + 1) % kRing : 0;
    area->setProperty("lastAnnouncer", next);
    for (Announcer *announcer : area->findChildren<Announcer *>(QString(), Qt::FindDirectChildrenOnly))
        if (announcer->place == next)
            return announcer;
    auto *announcer = new Announcer(area);
    announcer->place = next;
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
    detail::Announcer *announcer = detail::NextAnnouncerOf(window->centralWidget());
    announcer->news = text;
    announcer->show();
    announcer->hide();
}

}  // namespace tk

#include "announce.moc"
