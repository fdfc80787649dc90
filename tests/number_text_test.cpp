/*
 * Pins down how numbers become text and how text becomes numbers again. formatNumber gives a float
 * up to six significant digits and a double up to fifteen, while parseNumber reads the number at
 * the start of a text and rounds it to the nearest float, raising a fault beyond the float range.
 * Tables fix chosen cases in both directions, then random floats go through formatting and parsing
 * together.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>

#include "platform/number_text.h"

namespace {

// Gives the error code of the fault that parsing raises, or 0 when there is none, so that both
// outcomes can be compared with EXPECT_EQ.
int faultOf(const std::string& text)
{
    try {
        parseNumber(text);
    } catch (const RuntimeFault& e) {
        return e.error();
    }
    return 0;
}

// The coefficient column: a stored coefficient divided by the magnification in
// extended precision, rounded to double.
double coefficientColumn(float typed, float mag)
{
    // The product is rounded to a Single here, before the division. That rounding is why 5 at
    // magnification 0.0001 comes back as 4.99999978172127 and not as 5.
    Single magnified = Ext(typed) * Ext(mag);
    return static_cast<double>(checkedDivide(magnified, Ext(mag)));
}

}  // namespace

// Each text, and the float that reading the text back must give: the nearest float to
// the decimal text (a float literal is that by definition).
struct FormatCase {
    const char* what;
    // Chooses the overload of formatNumber: the double one when true, the float one when false.
    bool fifteenDigits;
    double value;
    const char* text;
    float readBack;
};

TEST(NumberText, FormatsItemsAndReadsThemBack)
{
    // Non-negative numbers start with a space, and every text ends with one. Floats keep plain
    // notation up to six integer digits or six decimal places: .000123 stays plain, but 0.0000123
    // becomes 1.23E-05. Rounding comes before that choice, so 999999.5 turns into 1E+06. The float
    // form writes E and at least two exponent digits, the double form D and at least three.
    const FormatCase cases[] = {
        {"zero", false, 0.0f, " 0 ", 0.0f},
        {"negative zero", false, -0.0f, " 0 ", 0.0f},
        {"ten", false, 10.0f, " 10 ", 10.0f},
        {"minus ten", false, -10.0f, "-10 ", -10.0f},
        {"hundredth", false, 0.01f, " .01 ", 0.01f},
        {"magnification", false, 0.0001f, " .0001 ", 0.0001f},
        {"minus a quarter", false, -0.25f, "-.25 ", -0.25f},
        {"tenth", false, 0.1f, " .1 ", 0.1f},
        {"one and a half", false, -1.5f, "-1.5 ", -1.5f},
        {"six integer digits", false, 123456.0f, " 123456 ", 123456.0f},
        {"rounds within six digits", false, 123456.7f, " 123457 ", 123457.0f},
        {"seven integer digits", false, 1234567.0f, " 1.23457E+06 ", 1.23457E+06f},
        {"exact tie rounds away", false, 1234565.0f, " 1.23457E+06 ", 1.23457E+06f},
        {"negative tie rounds away", false, -1234565.0f, "-1.23457E+06 ", -1.23457E+06f},
        {"below the tie", false, 1234564.0f, " 1.23456E+06 ", 1.23456E+06f},
        {"carry into a seventh digit", false, 999999.5f, " 1E+06 ", 1E+06f},
        {"million", false, 1000000.0f, " 1E+06 ", 1E+06f},
        {"seven places after the point", false, 0.0000123f, " 1.23E-05 ", 1.23E-05f},
        {"six places after the point", false, 0.000123f, " .000123 ", 0.000123f},
        {"millionth", false, 0.000001f, " .000001 ", 0.000001f},
        {"ten millionth", false, 0.0000001f, " 1E-07 ", 1E-07f},
        {"largest float", false, FLT_MAX, " 3.40282E+38 ", 3.40282E+38f},
        {"smallest float", false, 1.4e-45f, " 1.4013E-45 ", 1.4013E-45f},
        {"single value of 1.1", true, 1.1f, " 1.10000002384186 ", 1.1f},
        {"single value of 0.3", true, 0.3f, " .300000011920929 ", 0.3f},
        {"single value of 0.001", true, 0.001f, " 1.00000004749745D-003 ", 0.001f},
        {"single value of 1E+20", true, 1E+20f, " 1.00000002004088D+020 ", 1E+20f},
        {"5 at magnification 0.0001", true, coefficientColumn(5.0f, 0.0001f), " 4.99999978172127 ",
         5.0f},
        {"-2.5 at magnification 0.0001", true, coefficientColumn(-2.5f, 0.0001f),
         "-2.49999989086063 ", -2.5f},
        {"fifteen integer digits, tie", true, 100000000000000.5, " 100000000000001 ",
         100000000000001.0f},
        {"sixteen integer digits", true, 1234567890123456.0, " 1.23456789012346D+015 ",
         1.23456789012346E+015f},
        {"three exponent digits", true, 1e300, " 1D+300 ", 0.0f},
        {"double zero", true, 0.0, " 0 ", 0.0f},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = c.fifteenDigits ? formatNumber(c.value)
                                           : formatNumber(static_cast<float>(c.value));
        EXPECT_EQ(text, c.text);
        // 1e300 has a text but no float to read back, so its readBack is not used; the fault it
        // raises is checked after the loop.
        if (std::fabs(c.value) <= FLT_MAX) {
            EXPECT_EQ(parseNumber(text), c.readBack);
        }
    }
    EXPECT_EQ(faultOf(formatNumber(1e300)), ErrOverflow);
}

TEST(NumberText, ReadsTheNumberAtTheStart)
{
    // Leading spaces are skipped but a tab is not, so "\t5" gives 0. Reading stops at the first
    // character that cannot continue the number, and an exponent mark without digits is dropped:
    // "1e+" gives 1. Too small a value becomes 0 without a fault, and a zero mantissa stays 0
    // whatever its exponent.
    struct Case {
        const char* text;
        float value;
    } cases[] = {
        {"", 0.0f},
        {"   ", 0.0f},
        {"abc", 0.0f},
        {"+", 0.0f},
        {"-.", 0.0f},
        {"-.5", -0.5f},
        {"+5", 5.0f},
        {".x", 0.0f},
        {"x1", 0.0f},
        {"\t5", 0.0f},
        {"  -10  ", -10.0f},
        {"12abc", 12.0f},
        {"1 2", 1.0f},
        {"1,2", 1.0f},
        {"1.2.3", 1.2f},
        {"5.", 5.0f},
        {"1e", 1.0f},
        {"1e+", 1.0f},
        {"1.5e1x", 15.0f},
        {"2d2", 200.0f},
        {"2D-2", 0.02f},
        {"-3E+2", -300.0f},
        {"1e-50", 0.0f},
        {"0e999999999999", 0.0f},
        {"-0", 0.0f},
        {"16777217", 16777216.0f},                               // tie to even
        {"1.00000005960464477539062500000001", 1.00000012f},     // just above a tie
        {"1.00000005960464477539062499999999", 1.0f},            // just below it
        {"3.4028235e38", FLT_MAX},
        {"&H10", 16.0f},
        {"&hff", 255.0f},
        {"&O17", 15.0f},
        {"&o8", 0.0f},
        {"&X1", 0.0f},
        {"&", 0.0f},
        {"&H", 0.0f},
        {"&H1000001", 16777216.0f},                              // 2^24 + 1: tie to even
        {"&H1000003", 16777220.0f},                              // 2^24 + 3: tie to even, up
        {"&HFFFFFF00000000000000000000000000", FLT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        float value = parseNumber(c.text);
        EXPECT_EQ(value, c.value);
        // 0.0f == -0.0f holds, so the comparison above cannot tell the two zeros apart; the sign
        // bit can.
        if (value == 0) {
            EXPECT_FALSE(std::signbit(value));   // no negative zero
        }
        EXPECT_EQ(faultOf(c.text), 0);
    }
    // 3.4028235e38 still rounds down to FLT_MAX, but 3.4028236e38 lies past the midpoint between
    // FLT_MAX and 2^128 and must fault. Hexadecimal and octal texts obey the same limit.
    for (const char* text : {"1e39", "-1e39", "3.4028236e38", "&HFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
                             "&H100000000000000000000000000000000", "&O7777777777777777777777777777777777777777777"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(faultOf(text), ErrOverflow);
    }
}

TEST(NumberText, RoundTripsOverTheWholeFloatRange)
{
    // 6-digit texts read back as the float nearest to them, which formats to the same
    // text; 15-digit texts read back as the float itself.
    std::mt19937 random(12345);
    // 0x7f7fffff is the bit pattern of FLT_MAX, so the draw covers zero, subnormals and all
    // positive finite floats, but no infinity or NaN. Drawing patterns rather than values spreads
    // the samples evenly over the exponents.
    std::uniform_int_distribution<std::uint32_t> bits(0, 0x7f7fffff);
    for (int n = 0; n < 20000; ++n) {
        std::uint32_t pattern = bits(random);
        float value;
        std::memcpy(&value, &pattern, sizeof value);
        // The drawn patterns have a clear sign bit; negating each odd sample brings in the
        // negative floats.
        if (n % 2)
            value = -value;
        std::string six = formatNumber(value);
        float back = parseNumber(six);
        ASSERT_EQ(formatNumber(back), six) << value;
        // Half a unit in the sixth digit is at most 5e-6 of the value, the worst case being a
        // leading 1.00000.
        ASSERT_LE(std::fabs(Ext(back) - Ext(value)), std::fabs(Ext(value)) * 5e-6L) << six;
        // Nine significant digits are enough to identify a float, so fifteen must return exactly
        // the same value.
        ASSERT_EQ(parseNumber(formatNumber(static_cast<double>(value))), value) << value;
    }
}
