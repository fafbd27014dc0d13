// A fresh library database and the main window's lists for each test.
#pragma once

#include "library/row_loading.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

// Opens the library database as start-up does, and tells what came of it as the window does.
void OpenLibraryDatabaseShowingErrors();

// Readable texts in test failures.
inline void PrintTo(const QString &text, std::ostream *out) {
    *out << '"' << text.toStdString() << '"';
}

// A one-column table of texts (the row paths) against the texts it should hold.
namespace base {
inline bool operator==(const TextTable &table, const QStringList &texts) {
    return table.toStringList() == texts;
}
inline void PrintTo(const TextTable &table, std::ostream *out) {
    *out << table.toStringList().join(QStringLiteral(", ")).toStdString();
}
}  // namespace base

// The library list's rows for `query`, read to their end as the list reads them.
ListedRows ListRows(const RowQuery &query);
// Their paths, as texts.
QStringList ListedPaths(const RowQuery &query);

// Selects exactly these rows of the library list, as the user would with Ctrl+click.
void ChooseLibraryRows(const std::vector<int> &rows);

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString musicFile(const QString &name) const { return music_.filePath(name); }
    QString musicFolder() const { return music_.path(); }

    // The library list's rows, four cells each.
    static std::vector<QStringList> ShownRows();
    static QStringList SelectorEntries();
    // Runs `sql` on a connection of the test's own and gives every row, columns joined by "|".
    static QStringList Query(const QString &sql);

private:
    QTemporaryDir music_;
};
