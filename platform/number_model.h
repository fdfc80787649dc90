#pragma once
// The number model: every stored number is single precision, every expression is
// evaluated in extended precision (x87 long double) and rounded once on assignment.
//
// `Single` stores a float but converts only to long double, so an expression built
// from stored values can never run in float arithmetic; assigning an expression to a
// Single rounds it once and checks it (beyond the float range: 6, NaN: 5).
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <sys/mman.h>
#include <limits>
#include <new>
#include <source_location>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/fault.h"

using Ext = long double;

// Rounds an extended value to single precision, with the range checks of a store.
inline float storeSingle(Ext value, std::source_location where = std::source_location::current())
{
    // A NaN stays a NaN when rounded: one test of the rounded value finds both faults.
    const float stored = static_cast<float>(value);
    if (!(std::fabs(stored) <= std::numeric_limits<float>::max())) [[unlikely]]
        throw RuntimeFault(std::isnan(stored) ? ErrInvalid : ErrOverflow, where.line());
    return stored;
}

class Single {
public:
    constexpr Single() = default;
    Single(Ext value, std::source_location where = std::source_location::current())
        : value_(storeSingle(value, where))
    {
    }
    operator Ext() const { return value_; }
    float f() const { return value_; }

private:
    float value_ = 0.0f;
};

// a / b with the division faults: 0/0 is 5, a non-zero value divided by 0 is 11.
inline Ext checkedDivide(Ext a, Ext b, std::source_location where = std::source_location::current())
{
    if (b == 0) {
        if (a == 0 || std::isnan(a))
            throw RuntimeFault(ErrInvalid, where.line());
        throw RuntimeFault(ErrDivideByZero, where.line());
    }
    return a / b;
}

// A real value converted to an integer (an index, a colour): half away from zero.
inline long long roundHalfAway(Ext value, std::source_location where = std::source_location::current())
{
    if (std::fabs(value) < 0x1p62L) [[likely]] {
        // The x87 store rounds to the nearest, ties to even, and needs neither the
        // library call nor a change of the rounding mode; a tie is then moved away from
        // zero. value - n is exact: the two lie within a half of each other.
        long long n;
        asm("fistpll %0" : "=m"(n) : "t"(value) : "st");
        const Ext rest = value - Ext(n);
        if (rest == 0.5L && value > 0)
            ++n;
        else if (rest == -0.5L && value < 0)
            --n;
        return n;
    }
    if (std::isnan(value))
        throw RuntimeFault(ErrInvalid, where.line());
    Ext r = std::roundl(value);
    if (r > 9.2e18L || r < -9.2e18L)
        throw RuntimeFault(ErrOverflow, where.line());
    return static_cast<long long>(r);
}

// The "integer part" of a value: its floor.
inline Ext integerPart(Ext value) { return std::floor(value); }

// Zero-filled storage: an element made without a value is left as the storage came (all
// bytes zero, which is T's zero), so a large table costs no writes, and no pages, until it
// is used. A large table is mapped afresh rather than taken from calloc, which zero-fills
// a block it reuses (a run's million-entry lists: a millisecond of writes per run).
template <class T>
struct ZeroedAllocator {
    using value_type = T;
    static constexpr std::size_t kMappedBytes = std::size_t(1) << 20;
    ZeroedAllocator() = default;
    template <class U>
    ZeroedAllocator(const ZeroedAllocator<U>&)
    {
    }
    T* allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        if (n * sizeof(T) >= kMappedBytes) {
            void* p = mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                throw std::bad_alloc();
            return static_cast<T*>(p);
        }
        void* p = std::calloc(n, sizeof(T));
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n)
    {
        if (n * sizeof(T) >= kMappedBytes)
            munmap(p, n * sizeof(T));
        else
            std::free(p);
    }
    template <class U>
    void construct(U*)
    {
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    bool operator==(const ZeroedAllocator&) const { return true; }
};

// A zero-filled table with indices 0 .. upper; any other index is error 9.
template <class T>
class Table {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    Table() = default;
    explicit Table(std::size_t upper) : items_(upper + 1) {}
    void allocate(std::size_t upper)
    {
        items_ = Items();   // fresh storage, zero-filled
        items_.resize(upper + 1);
    }
    void release() { items_.clear(); items_.shrink_to_fit(); }
    std::size_t upper() const { return items_.size() - 1; }

    // The index is a number of the program, rounded half away from zero.
    T& operator()(Ext index, std::source_location where = std::source_location::current())
    {
        return items_[checkedIndex(index, where)];
    }
    const T& operator()(Ext index, std::source_location where = std::source_location::current()) const
    {
        return items_[checkedIndex(index, where)];
    }
    const T* data() const { return items_.data(); }
    T* data() { return items_.data(); }

private:
    std::size_t checkedIndex(Ext index, std::source_location where) const
    {
        long long i = roundHalfAway(index, where);
        if (i < 0 || static_cast<unsigned long long>(i) >= items_.size())
            throw RuntimeFault(ErrIndex, where.line());
        return static_cast<std::size_t>(i);
    }
    using Items = std::vector<T, ZeroedAllocator<T>>;
    Items items_;
};
