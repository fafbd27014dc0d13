// Internal: the rows of a report-style list, one text table cell a column.
#pragma once

#include "base/text_table.h"

#include <QAbstractTableModel>

namespace tk::detail {

class ListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ListModel(QStringList titles, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setRows(base::TextTable rows);
    void appendRows(base::TextTable rows);
    void appendRow(const QStringList &cells);
    void clear();
    QString text(int row, int column) const { return rows_.text(row, column); }
    const base::TextTable &rows() const { return rows_; }

private:
    QStringList titles_;
    base::TextTable rows_;
};

}  // namespace tk::detail
