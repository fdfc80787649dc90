#pragma once
// A value that one thread writes and others read without waiting: a sequence lock.
#include <array>
#include <atomic>
#include <cstdint>

// The protocol. A mark says what the words hold: a writer sets a "writing" mark (Open, or
// TryOpen when writers compete), stores the words and then the mark of what they now hold
// (Publish); a reader takes the words as those of `valid` only when the mark is `valid`
// before and after it reads them (Read). Every word is an atomic: the stores of the words
// are releases, so a reader that reads a word of a later write also sees that write's
// "writing" mark when it reads the mark again, and gives the words up; the loads of the
// words are acquires, so the mark is read again only after them. On x86 these are plain
// moves, as fast as the fenced form, and every access is one ThreadSanitizer models.
// Marks must not repeat for different words (a mark carries the value's key or number).
template <class Mark, int kWords>
class SeqLock {
public:
    using Words = std::array<std::uint32_t, kWords>;

    constexpr explicit SeqLock(Mark initial) : mark_(initial) {}

    Mark Current(std::memory_order order = std::memory_order_acquire) const { return mark_.load(order); }

    // One writer at a time: the caller sees to that, or competes through TryOpen.
    void Open(Mark writing) { mark_.store(writing, std::memory_order_relaxed); }
    // `found` to `writing`; false (found then what the mark is) when it was not `found`.
    bool TryOpen(Mark& found, Mark writing)
    {
        return mark_.compare_exchange_strong(found, writing, std::memory_order_relaxed);
    }
    void Publish(const Words& words, Mark valid)
    {
        for (int w = 0; w < kWords; ++w)
            words_[w].store(words[w], std::memory_order_release);
        mark_.store(valid, std::memory_order_release);
    }
    // A mark with no words (a write that failed).
    void Close(Mark mark) { mark_.store(mark, std::memory_order_release); }

    // The words of `valid`; false when the mark is not `valid` or changed meanwhile.
    bool Read(Mark valid, Words& words) const
    {
        if (mark_.load(std::memory_order_acquire) != valid)
            return false;
        for (int w = 0; w < kWords; ++w)
            words[w] = words_[w].load(std::memory_order_acquire);
        return mark_.load(std::memory_order_relaxed) == valid;
    }

private:
    std::atomic<Mark> mark_;
    std::atomic<std::uint32_t> words_[kWords]{};
};
