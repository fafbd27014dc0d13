// Lock-free single-producer single-consumer ring of interleaved stereo float
// frames: the decoder thread writes, the output thread reads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <vector>

namespace ondelys::audio {

class FrameRing {
public:
    // Allocates up front; the capacity is rounded up to a power of two. The last
    // `keep` frames read are never overwritten, so the reader can take them back.
    explicit FrameRing(std::size_t min_frames, std::size_t keep = 0) : keep_(keep)
    {
        std::size_t cap = 1;
        while (cap < min_frames) cap <<= 1;
        mask_ = cap - 1;
        samples_.assign(cap * 2, 0.0f);
    }

    // What the ring can hold unread.
    std::size_t capacity() const { return mask_ + 1 - keep_; }

    // Producer only.
    std::size_t writable() const
    {
        return capacity() - (head_.load(std::memory_order_relaxed) - tail_.load(std::memory_order_acquire));
    }

    // Consumer only (also fine as an estimate from other threads).
    std::size_t readable() const
    {
        return head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_relaxed);
    }

    // Producer only: copies up to n frames, returns how many fitted.
    std::size_t write(const float *frames, std::size_t n)
    {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        const std::size_t free = capacity() - (head - tail_.load(std::memory_order_acquire));
        if (n > free) n = free;
        copy_in(head, frames, n);
        head_.store(head + n, std::memory_order_release);
        return n;
    }

    // Consumer only: never allocates or waits.
    std::size_t read(float *out, std::size_t n)
    {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t avail = head_.load(std::memory_order_acquire) - tail;
        if (n > avail) n = avail;
        const std::size_t start = tail & mask_;
        const std::size_t first = n < mask_ + 1 - start ? n : mask_ + 1 - start;
        std::memcpy(out, &samples_[start * 2], first * 2 * sizeof(float));
        std::memcpy(out + first * 2, &samples_[0], (n - first) * 2 * sizeof(float));
        tail_.store(tail + n, std::memory_order_release);
        return n;
    }

    // Consumer only: the last `n` frames read (at most `keep`, none since a reset) are
    // read again next. The producer never wrote over them: it stops `keep` short.
    void unread(std::size_t n)
    {
        tail_.store(tail_.load(std::memory_order_relaxed) - n, std::memory_order_release);
    }

    // Empties the ring. Only while the consumer is known not to run (the
    // stream is detached from its mixer and the mixer is quiescent).
    void reset()
    {
        tail_.store(head_.load(std::memory_order_relaxed), std::memory_order_release);
    }

private:
    void copy_in(std::size_t head, const float *frames, std::size_t n)
    {
        const std::size_t start = head & mask_;
        const std::size_t first = n < mask_ + 1 - start ? n : mask_ + 1 - start;
        std::memcpy(&samples_[start * 2], frames, first * 2 * sizeof(float));
        std::memcpy(&samples_[0], frames + first * 2, (n - first) * 2 * sizeof(float));
    }

    std::vector<float> samples_;
    std::size_t mask_ = 0;
    const std::size_t keep_;
    alignas(64) std::atomic<std::size_t> head_{0}; // written by the producer
    alignas(64) std::atomic<std::size_t> tail_{0}; // written by the consumer
};

} // namespace ondelys::audio
