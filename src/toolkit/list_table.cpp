#include "list_table.h"

#include "display.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <cmath>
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
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (!applyingWidths_ && column < int(characters_.size()))
            characters_[column] = double(size) / std::max(1, fontMetrics().averageCharWidth());
    });
}

int ListTable::RowHeight() const {
    // Capital accents and descenders reach beyond the font's ascent and descent in many
    // fonts; the text is centred on those, so the larger overshoot is kept on both sides.
    const QFontMetrics metrics = fontMetrics();
    const QRect ink = metrics.boundingRect(QStringLiteral("ÉÀÇÂÊÔgjpqy"));
    const int over = std::max({0, -ink.top() - metrics.ascent(), ink.bottom() + 1 - metrics.descent()});
    return metrics.height() + 2 * (over + kFocusFrameWidth + 1);
}

void ListTable::changeEvent(QEvent *event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        verticalHeader()->setDefaultSectionSize(RowHeight());
        ApplyColumnWidths();
    }
}

void ListTable::SetColumnWidthsInCharacters(const std::vector<int> &characters) {
    characters_.assign(characters.begin(), characters.end());
    ApplyColumnWidths();
}

void ListTable::ApplyColumnWidths() {
    applyingWidths_ = true;
    const int average = fontMetrics().averageCharWidth();
    QHeaderView *header = horizontalHeader();
    for (int column = 0; column < int(characters_.size()); ++column) {
        // The heading follows the header's own font, which the zoom changes with the list's.
        const int heading = header->sectionSizeHint(column);
        setColumnWidth(column, std::max(heading, int(std::lround(characters_[column] * average))));
    }
    applyingWidths_ = false;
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
