#include "control_widgets.h"
#include "controls.h"
#include "events.h"
#include "periodic_work.h"
#include "registry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <optional>

namespace tk {
namespace detail {
namespace {

// The loop's events and filters, UI thread only: Qt delivers every event filtered here there.
std::deque<Event> queue;
int silentDepth = 0;
bool droppingInput = false;
// The window whose input is dropped while work of its own runs elsewhere; -1: none.
int busyWindow = -1;
// Set by the pause, which has just served everything Qt had: the fetch that follows it need
// not run Qt's event processing again.
bool justServed = false;

bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

QKeyCombination Normalised(const QKeyEvent *key) {
    int code = key->key();
    if (code == Qt::Key_Enter)
        code = Qt::Key_Return;
    Qt::KeyboardModifiers mods =
        key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    return QKeyCombination(mods, static_cast<Qt::Key>(code));
}

// Takes window shortcuts before the focused control and reports typed characters.
class KeyFilter : public QObject {
public:
    bool eventFilter(QObject *object, QEvent *event) override {
        if (IsUserInput(event->type()) && object->isWidgetType()) {
            if (droppingInput)
                return true;
            if (busyWindow >= 0) {
                Window *window = WindowOf(object);
                if (window && window->number() == busyWindow)
                    return true;
            }
        }
        if (OpenMenuByKeyboard(object, event))
            return true;
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        if (!object->isWidgetType())
            return false;
        // A key a control ignores travels on to its parents: take it once, where it began.
        QWidget *focus = QApplication::focusWidget();
        if (focus ? object != focus : !static_cast<QWidget *>(object)->isWindow())
            return false;
        Window *window = WindowOf(object);
        if (!window || !window->isActiveWindow())
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const QKeyCombination combination = Normalised(key);
        if (const std::optional<int> command = ShortcutCommand(window->number(), FocusedControl(), combination)) {
            // Claim the override so no other shortcut runs, then take the key press itself.
            event->accept();
            if (event->type() == QEvent::KeyPress)
                Queue({EventCommand, window->number(), *command, 0});
            return true;
        }
        if (event->type() == QEvent::KeyPress && !key->text().isEmpty() &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            // Queued now, fetched after the control has handled the key.
            for (QChar c : key->text())
                Queue({EventChar, window->number(), c.unicode(), 0});
        }
        return false;
    }
};

}  // namespace

SilentScope::SilentScope() { ++silentDepth; }
SilentScope::~SilentScope() { --silentDepth; }
bool IsSilent() { return silentDepth > 0; }

void Queue(const Event &event) {
    if (event.code == EventTimer) {
        // Like system timers, a timer that fired again before it was fetched counts once.
        for (const Event &e : queue)
            if (e.code == EventTimer && e.window == event.window && e.id == event.id)
                return;
    }
    queue.push_back(event);
}

void QueueControlEvent(int control, int type) {
    if (IsSilent())
        return;
    Control *c = FindControl(control);
    Queue({EventControl, c ? c->window : -1, control, type});
}

void EnsureEventFilter() {
    static KeyFilter *filter = nullptr;  // UI thread only
    if (!filter) {
        filter = new KeyFilter;
        qApp->installEventFilter(filter);
        InstallMenuAccessibility();
        InstallMenuKeyboard();
        InstallAccessibleControls();
    }
}

}  // namespace detail

Event FetchEvent() {
    if (!detail::justServed)
        QCoreApplication::processEvents();
    detail::justServed = false;
    // processEvents leaves deferred deletes alone; a polling loop must send them itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (detail::queue.empty())
        return {};
    Event e = detail::queue.front();
    detail::queue.pop_front();
    return e;
}

namespace {

void Serve(int milliseconds, bool untilEvent) {
    // UI thread only, as every wait for events.
    static bool over = false;
    static QTimer *end = [] {
        auto *t = new QTimer;
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
        QObject::connect(t, &QTimer::timeout, [] { over = true; });
        return t;
    }();
    over = false;
    if (milliseconds >= 0)
        end->start(milliseconds);
    while (!over && !(untilEvent && !detail::queue.empty()))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    end->stop();
    detail::justServed = true;
}

}  // namespace

namespace {
int waitLimit = -1;  // UI thread only; -1: a wait for events has no time limit

int Limited(int milliseconds) {
    if (waitLimit < 0)
        return milliseconds;
    return milliseconds < 0 ? waitLimit : std::min(milliseconds, waitLimit);
}
}  // namespace

void ServeSystemEvents(int milliseconds) { Serve(Limited(milliseconds), false); }

void ServeUntilEvent(int milliseconds) { Serve(Limited(milliseconds), true); }

void LimitWaitForEvents(int milliseconds) { waitLimit = milliseconds; }

void DiscardPendingEvents() {
    detail::droppingInput = true;
    QCoreApplication::processEvents();
    detail::droppingInput = false;
    detail::queue.clear();
    RunPeriodicWork();
}

void WaitWhileTurning(int window, const std::function<bool()> &done) {
    HoldScope hold;
    const int outer = detail::busyWindow;
    detail::busyWindow = window;
    while (!done())
        ServeSystemEvents(10);
    detail::busyWindow = outer;
}

void PostEvent(const Event &event) { detail::Queue(event); }

}  // namespace tk
