/*
 * Text is set under a silenced accessibility handler, so the caret report it leaves pending goes
 * out unheard. Focus arriving by Tab is passed on as an ordinary focus change, and the drop-down
 * list announces a row changed while it is closed.
 */
#include "control_widgets.h"

#include "announce.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>

namespace tk::detail {

TextField::TextField(const QString &text, QWidget *parent) : QLineEdit(text, parent) { SettleCaretReport(); }

QSize TextField::minimumSizeHint() const {
    QSize least = QLineEdit::minimumSizeHint();
    if (!isReadOnly())
        return least;
    const QFontMetrics metrics = fontMetrics();
    // The text counts up to 40 average characters: at 7 pixels each, a longer text asks for 280.
    const int text = std::min(metrics.horizontalAdvance(this->text()), 40 * metrics.averageCharWidth());
    // The frame and the margins the line edit keeps around its text.
    const int around = sizeHint().width() - metrics.horizontalAdvance(QLatin1Char('x')) * 17;
    least.setWidth(std::max(least.width(), text + std::max(around, 8)));
    return least;
}

void TextField::SetTextQuietly(const QString &text) {
    setText(text);
    // The minimum width of a read-only field depends on its text, so the layout must ask again.
    if (isReadOnly())
        updateGeometry();
    SettleCaretReport();
}

void TextField::focusInEvent(QFocusEvent *event) {
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) {
        QFocusEvent plain(event->type(), Qt::OtherFocusReason);
        QLineEdit::focusInEvent(&plain);
    } else {
        QLineEdit::focusInEvent(event);
    }
}

void ComboBox::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Up && (event->modifiers() & Qt::AltModifier)) {
        event->accept();
        return;
    }
    const int before = currentIndex();
    QComboBox::keyPressEvent(event);
    if (currentIndex() != before && !view()->isVisible())
        Announce(currentText());
}

void TextField::SettleCaretReport() {
    if (hasFocus())
        return;  // the focused field's caret is news for the screen reader
    // The handler is process-wide, so the previous one must go back straight after the cursor
    // call.
    auto previous = QAccessible::installUpdateHandler([](QAccessibleEvent *) {});
    setCursorPosition(cursorPosition());
    QAccessible::installUpdateHandler(previous);
}

}  // namespace tk::detail
