#include <gtest/gtest.h>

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
}
