// Rows of texts for long lists, kept as UTF-8 in a few large blocks: a 100,000-row library
// costs its texts' bytes plus 4 bytes a cell, where one QString a cell cost four times that.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace base {

// Memory for the blocks of long tables: large pieces the system may back with huge pages, so
// that filling 100,000 rows costs a few page faults rather than thousands, and no block is
// copied to give back what it did not use. Tables that share one are filled by one thread at
// a time (a loader's batches, one after the other); their blocks may then be read anywhere.
class TextArena;

class TextTable {
public:
    explicit TextTable(int columns = 1) : columns_(columns < 1 ? 1 : columns) {}
    // A copy shares the blocks' texts; either side's next cell goes to memory of its own.
    TextTable(const TextTable &other);
    TextTable &operator=(const TextTable &other);
    TextTable(TextTable &&other) noexcept
        : columns_(other.columns_), rows_(std::exchange(other.rows_, 0)), blocks_(std::move(other.blocks_)),
          arena_(std::move(other.arena_)) {}
    TextTable &operator=(TextTable &&other) noexcept {
        columns_ = other.columns_;
        rows_ = std::exchange(other.rows_, 0);
        blocks_ = std::move(other.blocks_);
        arena_ = std::move(other.arena_);
        return *this;
    }

    static std::shared_ptr<TextArena> newArena();
    // The blocks this table starts from now on take their memory from `arena`.
    void fillFrom(std::shared_ptr<TextArena> arena);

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
    // A block's cell ends and texts live in one piece of memory that `storage` keeps alive
    // (shared with copies of the table and with the arena's other blocks).
    struct Block {
        int firstRow = 0;
        uint32_t *ends = nullptr;  // end of each cell in `bytes`, row by row
        char *bytes = nullptr;
        uint32_t cells = 0;
        uint32_t cellCapacity = 0;
        uint32_t used = 0;  // bytes
        uint32_t capacity = 0;
        bool fromArena = false;
        std::shared_ptr<void> storage;
    };
    const Block &blockOf(int row) const;
    void startBlock();
    void makeRoom(size_t bytes);
    void sealLastBlock();

    int columns_;
    int rows_ = 0;
    std::vector<Block> blocks_;
    std::shared_ptr<TextArena> arena_;
};

template <typename Match>
int TextTable::findRow(int column, Match match) const {
    if (column < 0 || column >= columns_)
        return -1;
    for (const Block &block : blocks_) {
        const char *bytes = block.bytes;
        const size_t cells = block.cells - block.cells % size_t(columns_);
        for (size_t cell = size_t(column); cell < cells; cell += size_t(columns_)) {
            const uint32_t begin = cell == 0 ? 0 : block.ends[cell - 1];
            if (match(QByteArrayView(bytes + begin, qsizetype(block.ends[cell] - begin))))
                return block.firstRow + int(cell / size_t(columns_));
        }
    }
    return -1;
}

}  // namespace base
