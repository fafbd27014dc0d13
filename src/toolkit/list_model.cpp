#include "list_model.h"

#include <utility>

namespace tk::detail {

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
    return own.isEmpty() ? lead_ : lead_ + QStringLiteral(", ") + own;
}

void ListModel::setLead(int row, const QString &lead) {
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
    if (rows.columns() == rows_.columns())
        rows_.append(std::move(rows));
    endResetModel();
}

void ListModel::appendRows(base::TextTable rows) {
    if (rows.isEmpty() || rows.columns() != rows_.columns())
        return;
    const int first = rowCount();
    beginInsertRows({}, first, first + rows.size() - 1);
    rows_.append(std::move(rows));
    endInsertRows();
}

void ListModel::appendRow(const QStringList &cells) {
    const int row = rowCount();
    beginInsertRows({}, row, row);
    rows_.appendRow(cells);
    endInsertRows();
}

void ListModel::clear() { setRows(base::TextTable(rows_.columns())); }

}  // namespace tk::detail
