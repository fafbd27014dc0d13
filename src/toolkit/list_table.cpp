#include "list_table.h"

#include "display.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QPalette>

namespace tk::detail {

ListTable::ListTable(QWidget *parent) : QTableView(parent) {
    setShowGrid(false);
    setWordWrap(false);
    // Tab leaves the list, as it leaves every control.
    setTabKeyNavigation(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    verticalHeader()->hide();
    // Rows of one height keep jumps in a list of 100,000 rows instant.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(RowHeight());
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setHighlightSections(false);
    QuietInactiveSelection();
}

int ListTable::RowHeight() const {
    // Capital accents and descenders reach beyond the font's ascent and descent in many
    // fonts; the text is centred on those, so the larger overshoot is kept on both sides.
    const QFontMetrics metrics = fontMetrics();
    const QRect ink = metrics.boundingRect(QStringLiteral("ÉÀÇÂÊÔgjpqy"));
    const int over = std::max({0, -ink.top() - metrics.ascent(), ink.bottom() + 1 - metrics.descent()});
    return metrics.height() + 2 * (over + kFocusFrameWidth + 1);
}

// A selection without the focus is quieter, so that the eye finds the focused list: Qt draws
// it in the inactive colours, which are those of the active ones unless set.
void ListTable::QuietInactiveSelection() {
    QPalette colours = palette();
    const QColor strong = colours.color(QPalette::Active, QPalette::Highlight);
    const QColor base = colours.color(QPalette::Active, QPalette::Base);
    colours.setColor(QPalette::Inactive, QPalette::Highlight,
                     QColor::fromRgbF(0.35f * strong.redF() + 0.65f * base.redF(),
                                      0.35f * strong.greenF() + 0.65f * base.greenF(),
                                      0.35f * strong.blueF() + 0.65f * base.blueF()));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText, colours.color(QPalette::Active, QPalette::Text));
    settingPalette_ = true;
    setPalette(colours);
    settingPalette_ = false;
}

void ListTable::changeEvent(QEvent *event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        verticalHeader()->setDefaultSectionSize(RowHeight());
    else if (event->type() == QEvent::PaletteChange && !settingPalette_)
        QuietInactiveSelection();  // the high-contrast palette came, or went
}

void ListTable::paintEvent(QPaintEvent *event) {
    QTableView::paintEvent(event);
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid())
        return;
    const int top = rowViewportPosition(current.row());
    QPainter painter(viewport());
    const QRect row(0, top, viewport()->width(), rowHeight(current.row()));
    const QColor colour = FocusColour(palette());
    const int w = kFocusFrameWidth;
    painter.fillRect(QRect(row.left(), row.top(), row.width(), w), colour);
    painter.fillRect(QRect(row.left(), row.bottom() - w + 1, row.width(), w), colour);
    painter.fillRect(QRect(row.left(), row.top(), w, row.height()), colour);
    painter.fillRect(QRect(row.right() - w + 1, row.top(), w, row.height()), colour);
}

void ListTable::UpdateRow(int row) {
    if (row >= 0)
        viewport()->update(QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row)));
}

// The frame goes round the whole row, where Qt repaints only the current cell.
void ListTable::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    QTableView::currentChanged(current, previous);
    UpdateRow(previous.row());
    UpdateRow(current.row());
}

void ListTable::focusInEvent(QFocusEvent *event) {
    QTableView::focusInEvent(event);
    UpdateRow(currentIndex().row());
}

void ListTable::focusOutEvent(QFocusEvent *event) {
    QTableView::focusOutEvent(event);
    UpdateRow(currentIndex().row());
}

QModelIndex ListTable::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    if ((action == MoveHome || action == MoveEnd) && model() && model()->rowCount() > 0) {
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        return model()->index(action == MoveHome ? 0 : model()->rowCount() - 1, column);
    }
    return QTableView::moveCursor(action, modifiers);
}

}  // namespace tk::detail
