#include "base/text_table.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace base {

namespace {
// Small enough that a block's growth never copies much, large enough that a lookup
// searches only a few dozen blocks.
constexpr size_t kRowsPerBlock = 4096;
constexpr size_t kHugePage = size_t(2) << 20;
// An arena's first piece is ordinary memory, so that a short list costs what its texts
// touch; once a list outgrows it, the pieces are large and may be backed by huge pages.
constexpr size_t kFirstPiece = size_t(256) << 10;
constexpr size_t kLargePiece = size_t(8) << 20;

// Anonymous memory, its pages given as first touched; nullptr when the system refuses.
std::shared_ptr<void> MapPiece(size_t size, bool huge, char **base) {
    const size_t slack = huge ? kHugePage : 0;
    void *mapped = mmap(nullptr, size + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    char *start = static_cast<char *>(mapped);
    if (huge) {
        // Aligned on a huge page, so that every 2 MiB of it can be one.
        char *aligned = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(start) + kHugePage - 1) & ~(kHugePage - 1));
        if (aligned > start)
            munmap(start, size_t(aligned - start));
        const size_t tail = slack - size_t(aligned - start);
        if (tail > 0)
            munmap(aligned + size, tail);
        start = aligned;
#ifdef MADV_HUGEPAGE
        madvise(start, size, MADV_HUGEPAGE);
#endif
    }
    *base = start;
    return std::shared_ptr<void>(start, [size](void *p) { munmap(p, size); });
}

std::shared_ptr<void> HeapPiece(size_t size, char **base) {
    *base = static_cast<char *>(::operator new(size));
    return std::shared_ptr<void>(*base, [](void *p) { ::operator delete(p); });
}

size_t RoundUp(size_t n, size_t unit) { return (n + unit - 1) / unit * unit; }
}  // namespace

// Hands out memory from the top of its current piece; only the top can grow in place.
class TextArena {
public:
    // `size` bytes at the top (4-byte aligned), in a new piece when the current one is short.
    char *take(size_t size, std::shared_ptr<void> *storage) {
        top_ = reinterpret_cast<char *>(RoundUp(reinterpret_cast<uintptr_t>(top_), 4));
        if (!piece_ || size_t(end_ - top_) < size) {
            const bool huge = bool(piece_);
            const size_t pieceSize = huge ? std::max(kLargePiece, RoundUp(size, kHugePage)) : std::max(kFirstPiece, size);
            char *base = nullptr;
            std::shared_ptr<void> piece = MapPiece(pieceSize, huge, &base);
            if (!piece)
                piece = HeapPiece(pieceSize, &base);
            piece_ = std::move(piece);
            top_ = base;
            end_ = base + pieceSize;
        }
        char *taken = top_;
        top_ += size;
        *storage = piece_;
        return taken;
    }
    // Grows the memory that ends at `at` by `size` bytes, when it is the top and there is room.
    bool extend(const char *at, size_t size) {
        if (at != top_ || size_t(end_ - top_) < size)
            return false;
        top_ += size;
        return true;
    }
    // Gives back the memory from `at` to the top, when nothing was taken after it.
    void giveBack(char *at, const char *until) {
        if (until == top_)
            top_ = at;
    }
    size_t room(const char *at) const { return at == top_ ? size_t(end_ - top_) : 0; }

    size_t lastBlockBytes = 0;

private:
    std::shared_ptr<void> piece_;
    char *top_ = nullptr;
    char *end_ = nullptr;
};

std::shared_ptr<TextArena> TextTable::newArena() { return std::make_shared<TextArena>(); }

void TextTable::fillFrom(std::shared_ptr<TextArena> arena) { arena_ = std::move(arena); }

TextTable::TextTable(const TextTable &other) : columns_(other.columns_), rows_(other.rows_), blocks_(other.blocks_) {
    // The texts are shared: neither side may write past what is there now.
    for (Block &block : blocks_) {
        block.capacity = block.used;
        block.cellCapacity = block.cells;
    }
}

TextTable &TextTable::operator=(const TextTable &other) {
    if (this != &other)
        *this = TextTable(other);
    return *this;
}

void TextTable::startBlock() {
    const size_t cells = kRowsPerBlock * size_t(columns_);
    // A new block starts as large as the last one ended, so that its texts are seldom
    // moved while it fills.
    size_t guess = cells * 24;
    if (!blocks_.empty())
        guess = blocks_.back().used;
    else if (arena_ && arena_->lastBlockBytes)
        guess = arena_->lastBlockBytes;
    guess += guess / 8;
    sealLastBlock();
    Block block;
    block.firstRow = rows_;
    char *base = nullptr;
    if (arena_) {
        base = arena_->take(cells * sizeof(uint32_t) + guess, &block.storage);
        block.fromArena = true;
    } else {
        block.storage = HeapPiece(cells * sizeof(uint32_t) + guess, &base);
    }
    block.ends = reinterpret_cast<uint32_t *>(base);
    block.bytes = base + cells * sizeof(uint32_t);
    block.cellCapacity = uint32_t(cells);
    block.capacity = uint32_t(guess);
    blocks_.push_back(std::move(block));
}

// Room for one more cell of `size` bytes in the last block: in place at the arena's top, or
// by moving the block to memory of its own.
void TextTable::makeRoom(size_t size) {
    Block &block = blocks_.back();
    const size_t needed = size_t(block.used) + size;
    if (block.cells < block.cellCapacity && block.fromArena && arena_) {
        const char *top = block.bytes + block.capacity;
        const size_t wanted = std::max(needed - std::min(needed, size_t(block.capacity)), size_t(block.capacity) / 4);
        const size_t grow = std::min(wanted, arena_->room(top));
        if (block.capacity + grow >= needed && arena_->extend(top, grow)) {
            block.capacity += uint32_t(grow);
            return;
        }
    }
    const size_t cells = kRowsPerBlock * size_t(columns_);
    const size_t capacity = std::max(needed, size_t(block.capacity) * 2);
    std::shared_ptr<void> storage;
    char *base = nullptr;
    if (arena_)
        base = arena_->take(cells * sizeof(uint32_t) + capacity, &storage);
    else
        storage = HeapPiece(cells * sizeof(uint32_t) + capacity, &base);
    std::memcpy(base, block.ends, block.cells * sizeof(uint32_t));
    std::memcpy(base + cells * sizeof(uint32_t), block.bytes, block.used);
    block.storage = std::move(storage);
    block.ends = reinterpret_cast<uint32_t *>(base);
    block.bytes = base + cells * sizeof(uint32_t);
    block.cellCapacity = uint32_t(cells);
    block.capacity = uint32_t(capacity);
    block.fromArena = bool(arena_);
}

void TextTable::appendCell(QByteArrayView utf8) {
    if (blocks_.empty() || blocks_.back().cells >= kRowsPerBlock * size_t(columns_))
        startBlock();
    Block *block = &blocks_.back();
    const size_t size = size_t(utf8.size());
    if (block->cells == block->cellCapacity || block->capacity - block->used < size) {
        makeRoom(size);
        block = &blocks_.back();
    }
    if (size > 0)
        std::memcpy(block->bytes + block->used, utf8.data(), size);
    block->used += uint32_t(size);
    block->ends[block->cells++] = block->used;
    if (block->cells % uint32_t(columns_) == 0)
        ++rows_;
}

void TextTable::appendRow(const QStringList &cells) {
    for (int column = 0; column < columns_; ++column)
        appendCell(cells.value(column).toUtf8());
}

void TextTable::append(TextTable &&other) {
    sealLastBlock();
    // The other table's arena gets back what its last block did not use.
    other.sealLastBlock();
    for (Block &block : other.blocks_) {
        block.firstRow += rows_;
        blocks_.push_back(std::move(block));
    }
    rows_ += other.rows_;
    other.clear();
}

// A block that will grow no more gives back what it reserved: to the arena's top at no
// cost, or, from a heap block, when that is worth a copy.
void TextTable::sealLastBlock() {
    if (blocks_.empty())
        return;
    Block &block = blocks_.back();
    if (block.fromArena) {
        if (arena_) {
            arena_->giveBack(block.bytes + block.used, block.bytes + block.capacity);
            if (block.cells == kRowsPerBlock * size_t(columns_))
                arena_->lastBlockBytes = block.used;
        }
        block.capacity = block.used;
        return;
    }
    const bool bytesSlack = block.capacity - block.used > block.used / 4;
    const bool cellSlack = block.cellCapacity - block.cells > block.cells / 4;
    if (!bytesSlack && !cellSlack)
        return;
    char *base = nullptr;
    std::shared_ptr<void> storage = HeapPiece(block.cells * sizeof(uint32_t) + block.used, &base);
    std::memcpy(base, block.ends, block.cells * sizeof(uint32_t));
    std::memcpy(base + block.cells * sizeof(uint32_t), block.bytes, block.used);
    block.storage = std::move(storage);
    block.ends = reinterpret_cast<uint32_t *>(base);
    block.bytes = base + block.cells * sizeof(uint32_t);
    block.cellCapacity = block.cells;
    block.capacity = block.used;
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
    return QByteArrayView(block.bytes + begin, qsizetype(block.ends[cell] - begin));
}

QStringList TextTable::toStringList(int column) const {
    QStringList texts;
    texts.reserve(rows_);
    for (int row = 0; row < rows_; ++row)
        texts.push_back(text(row, column));
    return texts;
}

}  // namespace base
