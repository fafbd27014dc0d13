/*
 * Gives a list a starting row, sends that row to the screen reader and mutes lists the user is not
 * in. PlaceOnFirstRowLater changes the current row from the event loop; in a RowReportingList that
 * change runs under QuietUnlessFocused, which swaps the application-wide accessibility handler for
 * an empty one. ReportCurrentRow raises a focus event for the row's cell, while SayCurrentRowAgain
 * passes the row's text to Announce.
 */
#include "row_reporting_list.h"

#include "announce.h"
#include "registry.h"

#include <QAccessible>
#include <QItemSelectionModel>
#include <QPalette>

namespace tk::detail {

void QuietInactiveSelection(QAbstractItemView *view) {
    QPalette colours = view->palette();
    const QColor strong = colours.color(QPalette::Active, QPalette::Highlight);
    const QColor base = colours.color(QPalette::Active, QPalette::Base);
    // Only the inactive group is written and only the active one read, so repeated calls don't
    // fade the colour further. A channel at 0.2 over a base of 1.0 gives 0.07 + 0.65 = 0.72.
    colours.setColor(QPalette::Inactive, QPalette::Highlight,
                     QColor::fromRgbF(0.35f * strong.redF() + 0.65f * base.redF(),
                                      0.35f * strong.greenF() + 0.65f * base.greenF(),
                                      0.35f * strong.blueF() + 0.65f * base.blueF()));
    // The blend is mostly base colour, so it takes the text colour meant for the base.
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText, colours.color(QPalette::Active, QPalette::Text));
    view->setPalette(colours);
}

void ReportCurrentRow(QAbstractItemView *view) {
    const QModelIndex current = view->currentIndex();
    if (!QAccessible::isActive() || !current.isValid() || !view->hasFocus())
        return;
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(view);
    QAccessibleTableInterface *table = list ? list->tableInterface() : nullptr;
    QAccessibleInterface *cell = table ? table->cellAt(current.row(), current.column()) : nullptr;
    if (!cell)
        return;
    QAccessibleEvent event(view, QAccessible::Focus);
    event.setChild(list->indexOfChild(cell));
    QAccessible::updateAccessibility(&event);
}

void SayCurrentRowAgain(QAbstractItemView *view) {
    const QModelIndex current = view->currentIndex();
    QAbstractItemModel *model = view->model();
    if (!current.isValid() || !model)
        return;
    QStringList cells;
    for (int column = 0; column < model->columnCount(); ++column)
        cells.append(model->index(current.row(), column).data().toString());
    // Cells "A" and "B" are said as "A. B.".
    Announce(cells.join(QStringLiteral(". ")) + QLatin1Char('.'));
}

QuietUnlessFocused::QuietUnlessFocused(const QWidget *view) : quiet_(QAccessible::isActive() && !view->hasFocus()) {
    if (quiet_)
        previous_ = QAccessible::installUpdateHandler([](QAccessibleEvent *) {});
}

QuietUnlessFocused::~QuietUnlessFocused() {
    // Follows the choice made at construction, even if the focus has moved since.
    if (quiet_)
        QAccessible::installUpdateHandler(previous_);
}

void PlaceOnFirstRowLater(QAbstractItemView *view) {
    // With the view as context, Qt drops the queued call if the view is destroyed first.
    QMetaObject::invokeMethod(
        view,
        [view] {
            QAbstractItemModel *model = view->model();
            // A row made current or selected meanwhile is the program's choice.
            if (view->currentIndex().isValid() || view->selectionModel()->hasSelection() || !model ||
                model->rowCount() == 0)
                return;
            SilentScope silent;  // the program's choice, not the user's
            view->selectionModel()->setCurrentIndex(model->index(0, 0), QItemSelectionModel::ClearAndSelect |
                                                                            QItemSelectionModel::Rows);
        },
        Qt::QueuedConnection);
}

}  // namespace tk::detail
