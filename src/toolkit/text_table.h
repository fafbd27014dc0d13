// Rows of texts for long lists, kept as UTF-8 in a few large blocks: a 100,000-row library
// costs its texts' bytes plus 4 bytes a cell, where one QString a cell cost four times that.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

namespace tk {

class TextTable {
public:
    explicit TextTable(int columns = 1) : columns_(columns < 1 ? 1 : columns) {}

    int columns() const { return columns_; }
    int size() const { return rows_; }
    bool isEmpty() const { return rows_ == 0; }

    // Cells are appended row by row; a row is complete once it has columns() cells.
    void appendCell(QByteArrayView utf8);
    void appendRow(const QStringList &cells);
    // Moves the other table's rows after ours (same column count), without copying texts.
    void append(TextTable &&other);
    void clear();

    QByteArrayView utf8(int row, int column = 0) const;
    QString text(int row, int column = 0) const { return QString::fromUtf8(utf8(row, column)); }
    // For one-column tables: the same reading as a list of texts.
    QString at(int row) const { return text(row); }
    QString operator[](int row) const { return text(row); }
    QStringList toStringList(int column = 0) const;
    // The first row whose cell in `column` satisfies `match`, -1 when none: one pass over the
    // blocks, for searches over every row.
    template <typename Match>
    int findRow(int column, Match match) const;

private:
    struct Block {
        int firstRow = 0;
        std::string bytes;
        std::vector<uint32_t> ends;  // end of each cell in `bytes`, row by row
    };
    const Block &blockOf(int row) const;
    void sealLastBlock();

    int columns_;
    int rows_ = 0;
    std::vector<Block> blocks_;
};

template <typename Match>
int TextTable::findRow(int column, Match match) const {
    if (column < 0 || column >= columns_)
        return -1;
    for (const Block &block : blocks_) {
        const char *bytes = block.bytes.data();
        const size_t cells = block.ends.size() - block.ends.size() % size_t(columns_);
        for (size_t cell = size_t(column); cell < cells; cell += size_t(columns_)) {
            const uint32_t begin = cell == 0 ? 0 : block.ends[cell - 1];
            if (match(QByteArrayView(bytes + begin, qsizetype(block.ends[cell] - begin))))
                return block.firstRow + int(cell / size_t(columns_));
        }
    }
    return -1;
}

}  // namespace tk
