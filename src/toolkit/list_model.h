// Internal: the rows of a report-style list, held as one flat vector of texts.
#pragma once

#include <QAbstractTableModel>
#include <vector>

namespace tk::detail {

class ListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ListModel(QStringList titles, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setRows(std::vector<QString> cells);
    void appendRow(const QStringList &cells);
    void clear();
    const QString &text(int row, int column) const { return cells_[size_t(row) * titles_.size() + column]; }

private:
    QStringList titles_;
    std::vector<QString> cells_;
};

}  // namespace tk::detail
