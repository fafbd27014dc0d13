#include "list_table.h"

#include <QHeaderView>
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
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setHighlightSections(false);
    // A selection without the focus is pale, so that the eye finds the focused list: Qt draws
    // it in the inactive colours, which are those of the active ones unless set.
    QPalette colours = palette();
    const QColor strong = colours.color(QPalette::Active, QPalette::Highlight);
    const QColor base = colours.color(QPalette::Active, QPalette::Base);
    colours.setColor(QPalette::Inactive, QPalette::Highlight,
                     QColor::fromRgbF(0.35f * strong.redF() + 0.65f * base.redF(),
                                      0.35f * strong.greenF() + 0.65f * base.greenF(),
                                      0.35f * strong.blueF() + 0.65f * base.blueF()));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText, colours.color(QPalette::Active, QPalette::Text));
    setPalette(colours);
}

QModelIndex ListTable::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    if ((action == MoveHome || action == MoveEnd) && model() && model()->rowCount() > 0) {
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        return model()->index(action == MoveHome ? 0 : model()->rowCount() - 1, column);
    }
    return QTableView::moveCursor(action, modifiers);
}

}  // namespace tk::detail
