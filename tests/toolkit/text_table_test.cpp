#include "base/text_table.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using base::TextTable;

// Cell texts of every size that matters to the blocks: empty, short, multi-byte, and large
// enough that a few of them outgrow a block's guess or an arena's piece.
std::string CellText(int row, int column, int largeEvery) {
    if (largeEvery > 0 && row % largeEvery == 0 && column == 0)
        return std::string(size_t(300000 + row % 7), char('a' + row % 26));
    if ((row + column) % 11 == 0)
        return {};
    return "cellule " + std::to_string(row) + "/" + std::to_string(column) + " é";
}

void ExpectRows(const TextTable &table, int rows, int largeEvery) {
    ASSERT_EQ(table.size(), rows);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < table.columns(); ++column) {
            const std::string expected = CellText(row, column, largeEvery);
            ASSERT_EQ(table.utf8(row, column), QByteArrayView(expected.data(), qsizetype(expected.size())))
                << "row " << row << " column " << column;
        }
}

struct Filling {
    const char *name;
    int columns;
    int rows;
    int batchRows;   // rows a batch holds before it is handed over
    int largeEvery;  // one large cell every so many rows, 0: none
};

// Told by its name in test names and failure reports, not as raw bytes.
void PrintTo(const Filling &f, std::ostream *out) {
    *out << f.name;
}

class ArenaFilling : public testing::TestWithParam<Filling> {};

// A loader fills batches from one arena and hands each over to a table that has none: every
// cell reads back as written, wherever its block's memory ended up.
TEST_P(ArenaFilling, EveryCellReadsBackAfterTheHandOver) {
    const Filling f = GetParam();
    const auto arena = TextTable::newArena();
    TextTable list(f.columns);
    TextTable batch(f.columns);
    batch.fillFrom(arena);
    for (int row = 0; row < f.rows; ++row) {
        for (int column = 0; column < f.columns; ++column) {
            const std::string text = CellText(row, column, f.largeEvery);
            batch.appendCell(QByteArrayView(text.data(), qsizetype(text.size())));
        }
        if (batch.size() == f.batchRows || row == f.rows - 1) {
            list.append(std::move(batch));
            batch = TextTable(f.columns);
            batch.fillFrom(arena);
        }
    }
    ExpectRows(list, f.rows, f.largeEvery);
}

INSTANTIATE_TEST_SUITE_P(TextTable, ArenaFilling,
                         testing::Values(Filling{"OneRowBatches", 4, 300, 1, 0},
                                         Filling{"ListBatches", 4, 20000, 4096, 0},
                                         Filling{"BatchesAcrossBlocks", 1, 30000, 5000, 0},
                                         Filling{"LargeCells", 4, 9000, 4096, 997},
                                         Filling{"OneHugeBatch", 1, 70, 1000, 3}),
                         [](const testing::TestParamInfo<Filling> &info) { return std::string(info.param.name); });

TEST(TextTable, RowsAddedAfterAHandOverKeepOutOfTheArenasNextBatch) {
    const auto arena = TextTable::newArena();
    TextTable list(1);
    TextTable batch(1);
    batch.fillFrom(arena);
    batch.appendCell("premier");
    list.append(std::move(batch));
    // The list's last block came from the arena: a row added to it must not land where the
    // arena's next batch writes.
    list.appendRow({QStringLiteral("ajouté")});
    TextTable next(1);
    next.fillFrom(arena);
    next.appendCell("suivant");
    next.appendCell("dernier");
    list.append(std::move(next));
    EXPECT_EQ(list.toStringList(), (QStringList{"premier", "ajouté", "suivant", "dernier"}));
}

TEST(TextTable, ACopyAndItsOriginalGrowApart) {
    const auto arena = TextTable::newArena();
    TextTable original(2);
    original.fillFrom(arena);
    original.appendRow({QStringLiteral("a"), QStringLiteral("b")});
    TextTable copy = original;
    copy.appendRow({QStringLiteral("copie"), QStringLiteral("seule")});
    original.appendRow({QStringLiteral("original"), QStringLiteral("seul")});
    EXPECT_EQ(copy.size(), 2);
    EXPECT_EQ(original.size(), 2);
    EXPECT_EQ(copy.text(1, 0), QStringLiteral("copie"));
    EXPECT_EQ(original.text(1, 0), QStringLiteral("original"));
    EXPECT_EQ(copy.text(0, 1), QStringLiteral("b"));
}

TEST(TextTable, AMovedFromTableIsEmpty) {
    TextTable table(1);
    table.appendCell("x");
    TextTable taken = std::move(table);
    EXPECT_EQ(taken.size(), 1);
    EXPECT_TRUE(table.isEmpty());
    EXPECT_EQ(table.utf8(0), QByteArrayView());
}

TEST(TextTable, FindRowSearchesEveryBlock) {
    const auto arena = TextTable::newArena();
    TextTable table(2);
    table.fillFrom(arena);
    for (int row = 0; row < 10000; ++row) {
        const std::string key = std::to_string(row);
        table.appendCell(QByteArrayView(key.data(), qsizetype(key.size())));
        table.appendCell("x");
    }
    EXPECT_EQ(table.findRow(0, [](QByteArrayView cell) { return cell == QByteArrayView("9999"); }), 9999);
    EXPECT_EQ(table.findRow(0, [](QByteArrayView cell) { return cell == QByteArrayView("absent"); }), -1);
    EXPECT_EQ(table.findRow(1, [](QByteArrayView cell) { return cell == QByteArrayView("x"); }), 0);
}

}  // namespace
