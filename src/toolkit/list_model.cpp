#include "list_model.h"

namespace tk::detail {

ListModel::ListModel(QStringList titles, QObject *parent) : QAbstractTableModel(parent), titles_(std::move(titles)) {}

int ListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(cells_.size() / titles_.size());
}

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

void ListModel::setRows(std::vector<QString> cells) {
    beginResetModel();
    cells_ = std::move(cells);
    cells_.resize(cells_.size() - cells_.size() % titles_.size());
    endResetModel();
}

void ListModel::appendRow(const QStringList &cells) {
    int row = rowCount();
    beginInsertRows({}, row, row);
    for (int c = 0; c < titles_.size(); ++c)
        cells_.push_back(cells.value(c));
    endInsertRows();
}

void ListModel::clear() { setRows({}); }

}  // namespace tk::detail
