/*
 * Edits a vector of entries around one index, which each operation leaves at -1 or on an existing
 * entry, so the next add or insert has a valid place to go.
 */
#include "audio/automix_list.h"

void AutomixList::add(TrackEntry entry) {
    cursor_ += 1;  // after the cursor; with none (-1), at the front
    entries_.insert(entries_.begin() + cursor_, std::move(entry));
}

void AutomixList::insert(TrackEntry entry) {
    if (cursor_ < 0)
        cursor_ = 0;
    entries_.insert(entries_.begin() + cursor_, std::move(entry));
}

const TrackEntry *AutomixList::select(int index) {
    if (index < 0 || index >= size()) {
        cursor_ = -1;
        return nullptr;
    }
    cursor_ = index;
    return &entries_[std::size_t(index)];
}

void AutomixList::walkAll() { cursor_ = size() - 1; }

int AutomixList::removeFirstWithPath(const QString &path) {
    for (int i = 0; i < size(); ++i) {
        if (entries_[std::size_t(i)].path == path) {
            entries_.erase(entries_.begin() + i);
            // Removing index 2 leaves the cursor at 1, so a following add lands at 2, in the gap;
            // removing index 0 leaves -1.
            cursor_ = i - 1;
            return i;
        }
    }
    walkAll();
    return -1;
}

void AutomixList::removeAt(int index) {
    if (index < 0 || index >= size())
        return;
    entries_.erase(entries_.begin() + index);
    cursor_ = index - 1;
}

void AutomixList::clear() {
    entries_.clear();
    cursor_ = -1;
}
