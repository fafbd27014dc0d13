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
    // The first cell of `row` reads `lead` before its own text; -1: no row does.
    void setLead(int row, const QString &lead);
    QString text(int row, int column) const { return rows_.text(row, column); }
    // The text shown and read: the cell's own, after its lead.
    QString shown(int row, int column) const;
    const base::TextTable &rows() const { return rows_; }

private:
    QStringList titles_;
    base::TextTable rows_;
    int leadRow_ = -1;
    QString lead_;
};

}  // namespace tk::detail
