#include "layouts.h"

#include "registry.h"
#include "windows.h"

#include <QBoxLayout>
#include <algorithm>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLayoutItem>
#include <QScreen>
#include <QStyle>

namespace tk {
namespace detail {

namespace {

// What a hand presses, ticks or drags is at least 24 by 24 at 100 %; past that its size is
// its own, from its font, so a larger font still makes it larger.
class Target : public QWidgetItemV2 {
public:
    using QWidgetItemV2::QWidgetItemV2;
    QSize sizeHint() const override { return QWidgetItemV2::sizeHint().expandedTo(kLeast); }
    QSize minimumSize() const override { return QWidgetItemV2::minimumSize().expandedTo(kLeast); }
    // A control of fixed height (a button, a field) is given its 24 too.
    QSize maximumSize() const override { return QWidgetItemV2::maximumSize().expandedTo(kLeast); }

private:
    static constexpr QSize kLeast{24, 24};
};

}  // namespace

QLayoutItem *ItemFor(QWidget *widget) {
    if (widget->inherits("QAbstractButton") || widget->inherits("QComboBox") || widget->inherits("QAbstractSlider") ||
        widget->inherits("QLineEdit"))
        return new Target(widget);
    return new QWidgetItemV2(widget);
}

namespace {

// The window manager's frame around the window; `known` false when it is not framed yet.
QMargins FrameOf(const QWidget *window, bool *known = nullptr) {
    const QRect frame = window->frameGeometry(), inner = window->geometry();
    const bool framed = window->isVisible() && frame != inner;
    if (known)
        *known = framed;
    if (framed)
        return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                frame.bottom() - inner.bottom()};
    // Before then a title bar's worth is kept free above it, and a border around it.
    const int title = window->fontMetrics().height() + 12;
    return {4, title, 4, 4};
}

QRect AvailableArea(const QWidget *window) {
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

void KeepInsideScreen(Window *w) {
    const QRect area = AvailableArea(w);
    const QMargins frame = FrameOf(w);
    if (area.contains(w->frameGeometry()) || w->isMaximized() || w->isFullScreen())
        return;
    const QSize room = area.size().shrunkBy(frame);
    w->resize(w->size().boundedTo(room).expandedTo(w->minimumSizeHint()));
    const QSize outer = w->size().grownBy(frame);
    const QPoint at = w->frameGeometry().topLeft();
    w->move(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())),
            std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
}

void FitOnScreen(Window *w, QSize wanted) {
    const QRect area = AvailableArea(w);
    bool framed = false;
    const QMargins frame = FrameOf(w, &framed);
    const QSize room = area.size().shrunkBy(frame);
    const QSize size = wanted.expandedTo(w->minimumSizeHint()).boundedTo(room).expandedTo(w->minimumSizeHint());
    w->resize(size);
    const QSize outer = size.grownBy(frame);
    QPoint at = area.topLeft();
    if (!(w->flags() & WindowTopLeft))
        at += QPoint(std::max(0, area.width() - outer.width()) / 2, std::max(0, area.height() - outer.height()) / 2);
    // Until the window manager has framed it, a window is placed by its inner corner.
    if (!framed)
        at += QPoint(frame.left(), frame.top());
    w->move(at);
}

}  // namespace detail

namespace {

using namespace detail;

QWidget *LabelNaming(QWidget *area, int control) {
    QWidget *target = ControlWidget(control);
    if (!target)
        return nullptr;
    for (QLabel *label : area->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        if (label->buddy() == target)
            return label;
    return nullptr;
}

QLayout *MakeLayout(const Place &place, QWidget *area);

// The widget or layout a place stands for; false when it stands for nothing (a control not
// created, or one of another window).
bool Resolve(const Place &place, QWidget *area, QWidget **widget, QLayout **layout) {
    *widget = nullptr;
    *layout = nullptr;
    switch (place.what) {
    case Place::What::Control:
        *widget = ControlWidget(place.control);
        break;
    case Place::What::LabelOf:
        *widget = LabelNaming(area, place.control);
        break;
    case Place::What::Stretch:
        return false;
    default:
        *layout = MakeLayout(place, area);
        return true;
    }
    return *widget && (*widget)->parentWidget() == area;
}

QLayout *MakeLayout(const Place &place, QWidget *area) {
    if (place.what == Place::What::Grid) {
        auto *grid = new QGridLayout;
        const int columns = std::max(1, place.columns);
        for (int i = 0; i < int(place.parts.size()); ++i) {
            QWidget *widget;
            QLayout *layout;
            if (!Resolve(place.parts[size_t(i)], area, &widget, &layout))
                continue;
            if (widget)
                grid->addItem(ItemFor(widget), i / columns, i % columns);
            else
                grid->addLayout(layout, i / columns, i % columns);
        }
        // Labels and switches keep their width; what follows them takes the rest.
        grid->setColumnStretch(columns - 1, 1);
        return grid;
    }
    auto *box = new QBoxLayout(place.what == Place::What::Row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (place.what == Place::What::Control || place.what == Place::What::LabelOf) {
        QWidget *widget;
        QLayout *layout;
        if (Resolve(place, area, &widget, &layout))
            box->addItem(ItemFor(widget));
        return box;
    }
    for (const Place &part : place.parts) {
        QWidget *widget;
        QLayout *layout;
        if (part.what == Place::What::Stretch)
            box->addStretch(std::max(1, part.share));
        else if (!Resolve(part, area, &widget, &layout))
            continue;
        else if (widget) {
            box->addItem(ItemFor(widget));
            box->setStretch(box->count() - 1, part.share);
        }
        else
            box->addLayout(layout, part.share);
    }
    return box;
}

}  // namespace

void LayOut(int window, const Place &root) {
    Window *w = FindWindow(window);
    QWidget *area = ClientArea(window);
    if (!w || !area)
        return;
    delete area->layout();
    QLayout *layout = MakeLayout(root, area);
    // A border as wide as the space between controls: the lists get what a wider one takes.
    const int border = area->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing);
    if (border > 0)
        layout->setContentsMargins(border, border, border, border);
    area->setLayout(layout);
    w->layout()->activate();
    const QWidget *menus = w->menuWidget();
    FitOnScreen(w, w->wanted + QSize(0, menus ? menus->sizeHint().height() : 0));
}

WindowShape ShapeOfWindow(int window) {
    Window *w = FindWindow(window);
    if (!w)
        return {};
    const bool maximised = w->isMaximized();
    const QRect normal = maximised && w->normalGeometry().isValid() ? w->normalGeometry() : w->geometry();
    return {normal.width(), normal.height(), maximised};
}

void SetWindowShape(int window, const WindowShape &shape) {
    Window *w = FindWindow(window);
    if (!w)
        return;
    if (shape.width > 0 && shape.height > 0)
        FitOnScreen(w, QSize(shape.width, shape.height));
    if (shape.maximised)
        w->showMaximized();
}

}  // namespace tk
