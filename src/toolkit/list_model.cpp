#include "list_model.h"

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
    return text(index.row(), index.column());
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < titles_.size())
        return titles_[section];
    return {};
}

void ListModel::setRows(base::TextTable rows) {
    beginResetModel();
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
