// The automix queue and its cursor. The cursor is the entry the next add follows; the
// order of the entries depends on where the earlier operations left it.
#pragma once

#include "library/track_entry.h"

#include <vector>

class AutomixList {
public:
    int size() const { return int(entries_.size()); }
    const TrackEntry &at(int index) const { return entries_[std::size_t(index)]; }
    // The cursor's index, -1 when there is none.
    int cursor() const { return cursor_; }

    // Right after the cursor (first when there is none); the cursor moves onto it.
    void add(TrackEntry entry);
    // Right before the cursor (first when there is none); the cursor moves onto it.
    void insert(TrackEntry entry);
    // The cursor moves onto the entry, which is returned; outside the list there is no
    // cursor and no entry.
    const TrackEntry *select(int index);
    // What a walk from the first entry to the end does: the cursor ends on the last.
    void walkAll();
    // Walks to the first entry whose path is `path` exactly and deletes it (the cursor
    // goes to the entry before). Its index, or -1 after a walk that found none.
    int removeFirstWithPath(const QString &path);
    // Deletes the entry at `index`; the cursor goes to the entry before.
    void removeAt(int index);
    void clear();

private:
    std::vector<TrackEntry> entries_;
    int cursor_ = -1;
};
