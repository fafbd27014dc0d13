/*
 * Keeps a list's rows in a text table, with two layers over it: single cells replaced by setCell
 * and a lead put before one row's first cell. A view's request passes through data to shown and
 * then text, so the layers win over the table. Rows are changed between Qt's begin and end calls,
 * and noteRuns then records where the first column's order breaks, which findFoldedPrefix relies
 * on. Setting new rows drops both layers.
 */
#include "list_model.h"

#include "base/search_fold.h"

#include <utility>

namespace tk::detail {

// titles_ is declared before rows_, so it is already filled when its size gives the table its
// column count.
ListModel::ListModel(QStringList titles, QObject *parent)
    : QAbstractTableModel(parent), titles_(std::move(titles)), rows_(int(titles_.size())) {}

int ListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_.size(); }

int ListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(titles_.size()); }

QVariant ListModel::data(const QModelIndex &index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    return shown(index.row(), index.column());
}

QString ListModel::shown(int row, int column) const {
    const QString own = text(row, column);
    if (row != leadRow_ || column != 0)
        return own;
    // A lead "New" on "Inbox" reads "New, Inbox"; an empty cell reads just "New", with no dangling
    // comma.
    return own.isEmpty() ? lead_ : lead_ + QStringLiteral(", ") + own;
}

void ListModel::setLead(int row, const QString &lead) {
    // A row out of range counts as no row. The old row is kept so that its cell is refreshed too.
    const int before = std::exchange(leadRow_, row >= 0 && row < rowCount() ? row : -1);
    lead_ = lead;
    // Only the cells change: the selection and the current row stay.
    for (int changed : {before, leadRow_})
        if (changed >= 0)
            emit dataChanged(index(changed, 0), index(changed, 0), {Qt::DisplayRole});
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < titles_.size())
        return titles_[section];
    return {};
}

void ListModel::setRows(base::TextTable rows) {
    beginResetModel();
    leadRow_ = -1;
    rows_.clear();
    runStarts_.clear();
    changedCells_.clear();
    // A table of another width is not taken, which leaves the list empty.
    if (rows.columns() == rows_.columns())
        rows_.append(std::move(rows));
    noteRuns(0);
    endResetModel();
}

void ListModel::appendRows(base::TextTable rows) {
    if (rows.isEmpty() || rows.columns() != rows_.columns())
        return;
    const int first = rowCount();
    // Qt wants the last row inclusive: 3 rows added to 10 are 10 to 12. The size is read here
    // because the next line moves the rows away.
    beginInsertRows({}, first, first + rows.size() - 1);
    rows_.append(std::move(rows));
    noteRuns(first);
    endInsertRows();
}

void ListModel::appendRow(const QStringList &cells) {
    const int row = rowCount();
    beginInsertRows({}, row, row);
    rows_.appendRow(cells);
    noteRuns(row);
    endInsertRows();
}

void ListModel::setCell(int row, int column, const QString &text) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    // The table's own text is untouched, so the runs noted from it stay valid.
    changedCells_.insert(cellKey(row, column), text);
    emit dataChanged(index(row, column), index(row, column), {Qt::DisplayRole});
}

// Call after the rows are in the table. Each row is compared with the one before, so appended rows
// can continue the last run; equal neighbours stay together. First cells a, c, b, d give starts 0
// and 2.
void ListModel::noteRuns(int from) {
    for (int row = from, n = rows_.size(); row < n; ++row)
        if (row == 0 || base::CompareFolded(rows_.utf8(row - 1), rows_.utf8(row)) > 0)
            runStarts_.push_back(row);
}

// Runs are tried from the top, so the first hit is the lowest row. For "bl" in apple, banana,
// blue, cherry: row 2 is not below it, row 1 is, so the search ends on row 2.
int ListModel::findFoldedPrefix(std::u32string_view foldedPrefix) const {
    for (size_t run = 0; run < runStarts_.size(); ++run) {
        int first = runStarts_[run];
        const int end = run + 1 < runStarts_.size() ? runStarts_[run + 1] : rows_.size();
        // The first row not below the prefix: in a sorted run, the prefix's rows start there.
        int count = end - first;
        while (count > 0) {
            const int half = count / 2;
            if (base::CompareFolded(rows_.utf8(first + half), foldedPrefix) < 0) {
                first += half + 1;
                count -= half + 1;
            } else {
                count = half;
            }
        }
        // When the whole run is below the prefix, first equals end, which is no row of this run.
        if (first < end && base::StartsWithFolded(rows_.utf8(first), foldedPrefix))
            return first;
    }
    return -1;
}

void ListModel::clear() { setRows(base::TextTable(rows_.columns())); }

}  // namespace tk::detail
