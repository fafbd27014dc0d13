// A focus the eye finds: a frame 2 px wide around the focused control, in a colour that holds
// 3:1 against what surrounds it, in every palette; and, in high contrast, a border at full
// contrast around every control, which the desktop's style draws in shades the black palette
// flattens away. The frame is a QFocusFrame, drawn outside the control, which screen readers
// do not see among the window's children.
#include "display.h"
#include "list_table.h"
#include "registry.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusFrame>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>

namespace tk::detail {
namespace {

void FillFrame(QPainter *painter, const QRect &outer, int width, const QColor &colour) {
    painter->fillRect(QRect(outer.left(), outer.top(), outer.width(), width), colour);
    painter->fillRect(QRect(outer.left(), outer.bottom() - width + 1, outer.width(), width), colour);
    painter->fillRect(QRect(outer.left(), outer.top(), width, outer.height()), colour);
    painter->fillRect(QRect(outer.right() - width + 1, outer.top(), width, outer.height()), colour);
}

// The border high contrast draws around a control, over what the style drew.
void Border(QPainter *painter, const QRect &rect, const QPalette &palette) {
    if (!IsHighContrast() || !rect.isValid())
        return;
    FillFrame(painter, rect, 1, palette.color(QPalette::Active, QPalette::WindowText));
}

class VisibleFocusStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override {
        if (metric == PM_FocusFrameHMargin || metric == PM_FocusFrameVMargin)
            return kFocusFrameWidth;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override {
        if (hint == SH_FocusFrame_Mask && widget) {
            // Only the ring outside the control is the frame's: the control shows through.
            if (auto *mask = qstyleoption_cast<QStyleHintReturnMask *>(returnData)) {
                const int m = kFocusFrameWidth;
                mask->region = QRegion(widget->rect()) - QRegion(widget->rect().adjusted(m, m, -m, -m));
            }
            return 1;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override {
        if (element == CE_FocusFrame) {
            FillFrame(painter, option->rect, kFocusFrameWidth, FocusColour(option->palette));
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
        if (element == CE_ProgressBarGroove || element == CE_HeaderSection)
            Border(painter, option->rect, option->palette);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override {
        if (element == PE_FrameFocusRect) {
            // A list table frames its whole focused row itself; a plain list's row is its item.
            // Other controls have the frame around them.
            if (qobject_cast<const QAbstractItemView *>(widget) && !dynamic_cast<const ListTable *>(widget))
                FillFrame(painter, option->rect, kFocusFrameWidth, FocusColour(option->palette));
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        switch (element) {
        case PE_PanelLineEdit:
        case PE_FrameLineEdit:
        case PE_PanelButtonCommand:
        case PE_Frame:
        case PE_IndicatorCheckBox:
        case PE_IndicatorRadioButton:
            Border(painter, option->rect, option->palette);
            break;
        default:
            break;
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        if (control == CC_ComboBox) {
            Border(painter, option->rect, option->palette);
        } else if (control == CC_Slider) {
            Border(painter, subControlRect(control, option, SC_SliderGroove, widget), option->palette);
            Border(painter, subControlRect(control, option, SC_SliderHandle, widget), option->palette);
        } else if (control == CC_ScrollBar) {
            Border(painter, subControlRect(control, option, SC_ScrollBarSlider, widget), option->palette);
        }
    }
};

bool Framed(const QWidget *widget) {
    return widget && !widget->isWindow() && !qobject_cast<const QMenu *>(widget) &&
           !qobject_cast<const QMenuBar *>(widget);
}

}  // namespace

QStyle *VisibleFocus() {
    static bool following = false;  // UI thread only
    if (!following) {
        following = true;
        // One frame goes from control to control, and from window to window.
        static QPointer<QFocusFrame> frame;
        QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget *, QWidget *now) {
            if (!Framed(now)) {
                if (frame)
                    frame->setWidget(nullptr);
                return;
            }
            if (!frame)
                frame = new QFocusFrame(now);
            frame->setWidget(now);
        });
    }
    return new VisibleFocusStyle;
}

}  // namespace tk::detail
