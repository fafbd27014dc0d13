// Internal: the rows of a report-style list, one text table cell a column.
#pragma once

#include "base/text_table.h"

#include <QAbstractTableModel>
#include <QHash>
#include <string_view>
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

    void setRows(base::TextTable rows);
    void appendRows(base::TextTable rows);
    void appendRow(const QStringList &cells);
    void clear();
    // The first cell of `row` reads `lead` before its own text; -1: no row does.
    void setLead(int row, const QString &lead);
    QString text(int row, int column) const {
        if (!changedCells_.isEmpty())
            if (auto it = changedCells_.constFind(cellKey(row, column)); it != changedCells_.constEnd())
                return *it;
        return rows_.text(row, column);
    }
    // One cell's text replaced until the rows are (the table's blocks are shared and kept).
    void setCell(int row, int column, const QString &text);
    // The text shown and read: the cell's own, after its lead.
    QString shown(int row, int column) const;
    const base::TextTable &rows() const { return rows_; }
    // The first row whose first cell, folded, begins with `foldedPrefix`; -1 when none.
    int findFoldedPrefix(std::u32string_view foldedPrefix) const;

private:
    void noteRuns(int from);
    static qint64 cellKey(int row, int column) { return (qint64(row) << 16) | column; }
    QStringList titles_;
    base::TextTable rows_;
    int leadRow_ = -1;
    QString lead_;
    // Where the first cells stop rising in folded order: between two starts the rows are
    // sorted, so a prefix is found there by halving rather than by reading every row. A sorted
    // list has one run.
    std::vector<int> runStarts_;
    QHash<qint64, QString> changedCells_;
};

}  // namespace tk::detail
