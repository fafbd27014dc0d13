// A fresh library database and the main window's lists for each test.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

// Readable texts in test failures.
inline void PrintTo(const QString &text, std::ostream *out) {
    *out << '"' << text.toStdString() << '"';
}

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
