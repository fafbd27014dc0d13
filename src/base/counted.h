// A change count and the value it counts: the owner moves the count at each change, and a
// view that keeps the count it last showed (a Shown) knows cheaply, each turn, whether to
// show again. Both follow their owner's thread rule.
#pragma once

#include <cstdint>
#include <utility>

namespace base {

class ChangeCount {
public:
    void note() { ++count_; }
    uint32_t count() const { return count_; }

private:
    uint32_t count_ = 0;
};

// Every set() counts, the same value again included: a view shows each setting once.
template <typename T>
class Counted {
public:
    Counted() = default;
    explicit Counted(T value) : value_(std::move(value)) {}
    const T &value() const { return value_; }
    uint32_t count() const { return changes_.count(); }
    void set(T value) {
        value_ = std::move(value);
        changes_.note();
    }

private:
    T value_{};
    ChangeCount changes_;
};

// The count a view last showed.
class Shown {
public:
    // True, once, when the count moved since the view last looked.
    template <typename Changing>
    bool changed(const Changing &changing) {
        if (changing.count() == seen_)
            return false;
        seen_ = changing.count();
        return true;
    }
    // From now on, only what changes after this.
    template <typename Changing>
    void catchUp(const Changing &changing) {
        seen_ = changing.count();
    }

private:
    uint32_t seen_ = 0;
};

}  // namespace base
