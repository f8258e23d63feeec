// Single-producer single-consumer primitives shared by the audio thread and its neighbours.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>

namespace sonavo::audio::engine {

// Ring of interleaved stereo float frames. One thread writes, one reads; neither ever blocks.
class FrameRing
{
public:
    explicit FrameRing(size_t capacityFrames)
        : capacity_(std::max<size_t>(capacityFrames, 16)), data_(new float[capacity_ * 2])
    {
    }

    size_t capacity() const { return capacity_; }
    size_t readable() const
    {
        return static_cast<size_t>(write_.load(std::memory_order_acquire) -
                                   read_.load(std::memory_order_acquire));
    }
    size_t writable() const { return capacity_ - readable(); }

    // Writes up to `frames` frames; returns how many fitted.
    size_t write(const float* src, size_t frames)
    {
        const uint64_t w = write_.load(std::memory_order_relaxed);
        const uint64_t r = read_.load(std::memory_order_acquire);
        frames = std::min(frames, capacity_ - static_cast<size_t>(w - r));
        copyIn(w, src, frames);
        write_.store(w + frames, std::memory_order_release);
        return frames;
    }

    // Copies `frames` frames starting `offset` frames after the read position without consuming them.
    size_t peek(float* dst, size_t offset, size_t frames) const
    {
        const uint64_t r = read_.load(std::memory_order_relaxed);
        const uint64_t w = write_.load(std::memory_order_acquire);
        const size_t avail = static_cast<size_t>(w - r);
        if (offset >= avail) return 0;
        frames = std::min(frames, avail - offset);
        size_t pos = static_cast<size_t>((r + offset) % capacity_);
        const size_t first = std::min(frames, capacity_ - pos);
        std::memcpy(dst, data_.get() + pos * 2, first * 2 * sizeof(float));
        if (frames > first) std::memcpy(dst + first * 2, data_.get(), (frames - first) * 2 * sizeof(float));
        return frames;
    }

    size_t read(float* dst, size_t frames)
    {
        frames = peek(dst, 0, frames);
        skip(frames);
        return frames;
    }

    // Consumer side: drops up to `frames` frames.
    size_t skip(size_t frames)
    {
        const uint64_t r = read_.load(std::memory_order_relaxed);
        frames = std::min(frames, static_cast<size_t>(write_.load(std::memory_order_acquire) - r));
        read_.store(r + frames, std::memory_order_release);
        return frames;
    }

private:
    void copyIn(uint64_t w, const float* src, size_t frames)
    {
        size_t pos = static_cast<size_t>(w % capacity_);
        const size_t first = std::min(frames, capacity_ - pos);
        std::memcpy(data_.get() + pos * 2, src, first * 2 * sizeof(float));
        if (frames > first) std::memcpy(data_.get(), src + first * 2, (frames - first) * 2 * sizeof(float));
    }

    size_t capacity_;
    std::unique_ptr<float[]> data_;
    alignas(64) std::atomic<uint64_t> write_{0};
    alignas(64) std::atomic<uint64_t> read_{0};
};

// Bounded queue of small trivially copyable items.
template <typename T, size_t N> class SpscQueue
{
    static_assert((N & (N - 1)) == 0, "N must be a power of two");

public:
    bool push(const T& item)
    {
        const size_t w = write_.load(std::memory_order_relaxed);
        if (w - read_.load(std::memory_order_acquire) >= N) return false;
        items_[w & (N - 1)] = item;
        write_.store(w + 1, std::memory_order_release);
        return true;
    }

    std::optional<T> pop()
    {
        const size_t r = read_.load(std::memory_order_relaxed);
        if (r == write_.load(std::memory_order_acquire)) return std::nullopt;
        T item = items_[r & (N - 1)];
        read_.store(r + 1, std::memory_order_release);
        return item;
    }

    bool empty() const
    {
        return read_.load(std::memory_order_acquire) == write_.load(std::memory_order_acquire);
    }

private:
    T items_[N]{};
    alignas(64) std::atomic<size_t> write_{0};
    alignas(64) std::atomic<size_t> read_{0};
};

} // namespace sonavo::audio::engine
