#pragma once
// The number model: every stored number is single precision, every expression is
// evaluated in extended precision (x87 long double) and rounded once on assignment.
//
// `Single` stores a float but converts only to long double, so an expression built
// from stored values can never run in float arithmetic; assigning an expression to a
// Single rounds it once and checks it (beyond the float range: 6, NaN: 5).
#include <cmath>
#include <cstddef>
#include <source_location>
#include <vector>

#include "platform/fault.h"

using Ext = long double;

// Rounds an extended value to single precision, with the range checks of a store.
inline float storeSingle(Ext value, std::source_location where = std::source_location::current())
{
    if (std::isnan(value))
        throw RuntimeFault(ErrInvalid, where.line());
    float stored = static_cast<float>(value);
    if (std::isinf(stored))
        throw RuntimeFault(ErrOverflow, where.line());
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
    if (std::isnan(value))
        throw RuntimeFault(ErrInvalid, where.line());
    Ext r = std::roundl(value);
    if (r > 9.2e18L || r < -9.2e18L)
        throw RuntimeFault(ErrOverflow, where.line());
    return static_cast<long long>(r);
}

// The "integer part" of a value: its floor.
inline Ext integerPart(Ext value) { return std::floor(value); }

// A zero-filled table with indices 0 .. upper; any other index is error 9.
template <class T>
class Table {
public:
    Table() = default;
    explicit Table(std::size_t upper) : items_(upper + 1) {}
    void allocate(std::size_t upper) { items_.assign(upper + 1, T{}); }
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
    std::vector<T> items_;
};
