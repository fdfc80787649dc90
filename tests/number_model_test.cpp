#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/number_model.h"

TEST(NumberModel, StoreRoundsOnceFromExtended)
{
    // 1 + 2^-24 + 2^-60 rounds up to the next float only when rounded once from the
    // extended value; float arithmetic would lose the 2^-60 first.
    Single one = 1.0f;
    Ext tiny = std::ldexp(1.0L, -24) + std::ldexp(1.0L, -60);
    Single sum = one + tiny;
    EXPECT_EQ(sum.f(), std::nextafter(1.0f, 2.0f));
}

TEST(NumberModel, FaultsCarryErrorAndLine)
{
    auto faultOf = [](auto&& f) {
        try { f(); } catch (const RuntimeFault& e) { return e.error(); }
        return 0;
    };
    Single big = 3e38f;
    EXPECT_EQ(faultOf([&] { Single x = big * 10; (void)x; }), ErrOverflow);
    EXPECT_EQ(faultOf([&] { Single x = std::nanl(""); (void)x; }), ErrInvalid);
    EXPECT_EQ(faultOf([] { checkedDivide(0, 0); }), ErrInvalid);
    EXPECT_EQ(faultOf([] { checkedDivide(1, 0); }), ErrDivideByZero);
    Table<Single> t(100);
    EXPECT_EQ(faultOf([&] { t(101); }), ErrIndex);
    EXPECT_EQ(faultOf([&] { t(-1); }), ErrIndex);
    EXPECT_EQ(faultOf([&] { t(100.4L); }), 0);
    EXPECT_EQ(faultOf([&] { t(100.5L); }), ErrIndex);   // rounds half away to 101

    unsigned expected = __LINE__ + 2;
    try {
        Single x = big * big;
        (void)x;
        FAIL();
    } catch (const RuntimeFault& e) {
        EXPECT_EQ(e.line(), expected);
    }
}

TEST(NumberModel, IntegerConversions)
{
    EXPECT_EQ(roundHalfAway(2.5L), 3);
    EXPECT_EQ(roundHalfAway(-2.5L), -3);
    EXPECT_EQ(roundHalfAway(2.49L), 2);
    EXPECT_EQ(integerPart(-0.5L), -1);
    EXPECT_EQ(integerPart(10.99L), 10);

    // Ties of both parities either side of zero, the nearest values below a half, and
    // both sides of 2^62, all as the library rounds them.
    const Ext belowHalf = std::nextafter(0.5L, 0.0L);
    std::vector<Ext> values = {0.0L, -0.0L, belowHalf, -belowHalf, 1 + belowHalf, -1 - belowHalf,
                               0x1p62L - 0.5L, -0x1p62L + 0.5L, 0x1p62L, -0x1p62L, 0x1p62L + 1, 9.1e18L, -9.1e18L};
    for (int i = -2000; i <= 2000; ++i) {
        values.push_back(i * 0.5L);
        values.push_back(i * 0.1L);
        values.push_back(i * 1e15L + 0.5L);
    }
    for (const Ext value : values)
        EXPECT_EQ(roundHalfAway(value), static_cast<long long>(std::roundl(value))) << static_cast<double>(value);
    EXPECT_THROW(roundHalfAway(9.3e18L), RuntimeFault);
    EXPECT_THROW(roundHalfAway(std::numeric_limits<Ext>::quiet_NaN()), RuntimeFault);
}
