// Internal: the widget of a report-style list.
#pragma once

#include <QTableView>
#include <vector>

namespace tk::detail {

// A table rather than a tree: Qt 6.4's tree view makes a new accessible object for a cell at
// every lookup, which defeats the screen reader's cache (three times the calls, three times
// slower to speak a row). Whole rows are selected; the current cell's column moves with Left
// and Right, so a screen reader reads that cell with its heading.
class ListTable : public QTableView {
public:
    explicit ListTable(QWidget *parent = nullptr);

    // The height of every row for the list's font: its accents and descenders whole, with the
    // focus frame around them.
    int RowHeight() const;
    // Column widths in average characters of the list's font: they follow its size (a zoom,
    // a larger desktop font) and never cut their heading. A width the user drags is kept, in
    // the same unit.
    void SetColumnWidthsInCharacters(const std::vector<int> &characters);

protected:
    // Home and End go to the first and last row, as in every list, not along the row.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void UpdateRow(int row);
    void ApplyColumnWidths();
    std::vector<double> characters_;
    bool applyingWidths_ = false;
};

}  // namespace tk::detail
