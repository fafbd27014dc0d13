#include "toolkit/text_table.h"

#include <algorithm>

namespace tk {

namespace {
// Small enough that a block's growth never copies much, large enough that a lookup
// searches only a few dozen blocks.
constexpr size_t kRowsPerBlock = 4096;
}  // namespace

void TextTable::appendCell(QByteArrayView utf8) {
    if (blocks_.empty() || blocks_.back().ends.size() >= kRowsPerBlock * size_t(columns_)) {
        // A new block starts as large as the last one ended, so that its texts are seldom
        // moved while it fills.
        const size_t guess = blocks_.empty() ? kRowsPerBlock * size_t(columns_) * 24 : blocks_.back().bytes.size();
        sealLastBlock();
        blocks_.push_back({rows_, {}, {}});
        blocks_.back().bytes.reserve(guess + guess / 8);
        blocks_.back().ends.reserve(kRowsPerBlock * size_t(columns_));
    }
    Block &block = blocks_.back();
    block.bytes.append(utf8.data(), size_t(utf8.size()));
    block.ends.push_back(uint32_t(block.bytes.size()));
    if (block.ends.size() % size_t(columns_) == 0)
        ++rows_;
}

void TextTable::appendRow(const QStringList &cells) {
    for (int column = 0; column < columns_; ++column)
        appendCell(cells.value(column).toUtf8());
}

void TextTable::append(TextTable &&other) {
    sealLastBlock();
    for (Block &block : other.blocks_) {
        block.firstRow += rows_;
        blocks_.push_back(std::move(block));
    }
    rows_ += other.rows_;
    other.clear();
}

// A block that will grow no more gives back what it reserved, when that is worth a copy.
void TextTable::sealLastBlock() {
    if (blocks_.empty())
        return;
    Block &block = blocks_.back();
    if (block.bytes.capacity() - block.bytes.size() > block.bytes.size() / 4)
        block.bytes.shrink_to_fit();
    if (block.ends.capacity() - block.ends.size() > block.ends.size() / 4)
        block.ends.shrink_to_fit();
}

void TextTable::clear() {
    blocks_.clear();
    rows_ = 0;
}

const TextTable::Block &TextTable::blockOf(int row) const {
    auto after = std::upper_bound(blocks_.begin(), blocks_.end(), row,
                                  [](int r, const Block &block) { return r < block.firstRow; });
    return *(after - 1);
}

QByteArrayView TextTable::utf8(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_)
        return {};
    const Block &block = blockOf(row);
    const size_t cell = size_t(row - block.firstRow) * size_t(columns_) + size_t(column);
    const uint32_t begin = cell == 0 ? 0 : block.ends[cell - 1];
    return QByteArrayView(block.bytes.data() + begin, qsizetype(block.ends[cell] - begin));
}

QStringList TextTable::toStringList(int column) const {
    QStringList texts;
    texts.reserve(rows_);
    for (int row = 0; row < rows_; ++row)
        texts.push_back(text(row, column));
    return texts;
}

}  // namespace tk
