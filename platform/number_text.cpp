#include "platform/number_text.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace {

// The exact decimal digits of a positive finite double: value = digits × 10^shift,
// digits without leading zeros. A double m × 2^k is the integer m × 2^k (k >= 0) or
// m × 5^-k × 10^k (k < 0), so one multiplication of a small big number gives them all.
void exactDigits(double value, std::string& digits, int& shift)
{
    int binaryExponent = 0;
    double fraction = std::frexp(value, &binaryExponent);
    std::uint64_t mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    int k = binaryExponent - 53;
    while ((mantissa & 1) == 0) {
        mantissa >>= 1;
        ++k;
    }

    // Little-endian limbs of base 10^9.
    const std::uint32_t base = 1000000000;
    std::vector<std::uint32_t> limbs;
    for (std::uint64_t m = mantissa; m != 0; m /= base)
        limbs.push_back(static_cast<std::uint32_t>(m % base));

    auto multiply = [&](std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : limbs) {
            std::uint64_t product = static_cast<std::uint64_t>(limb) * factor + carry;
            limb = static_cast<std::uint32_t>(product % base);
            carry = product / base;
        }
        while (carry != 0) {
            limbs.push_back(static_cast<std::uint32_t>(carry % base));
            carry /= base;
        }
    };

    if (k >= 0) {
        shift = 0;
        for (int left = k; left > 0; left -= 28)
            multiply(1u << std::min(left, 28));
    } else {
        shift = k;
        const std::uint32_t powersOf5[13] = {1,        5,        25,        125,      625,
                                             3125,     15625,    78125,     390625,   1953125,
                                             9765625,  48828125, 244140625};
        for (int left = -k; left > 0; left -= 12)
            multiply(powersOf5[std::min(left, 12)]);
    }

    digits = std::to_string(limbs.back());
    for (std::size_t i = limbs.size() - 1; i-- > 0;) {
        std::string part = std::to_string(limbs[i]);
        digits.append(9 - part.size(), '0');
        digits += part;
    }
}

std::string exponentText(int exponent, int width)
{
    std::string text = exponent < 0 ? "-" : "+";
    std::string magnitude = std::to_string(exponent < 0 ? -exponent : exponent);
    if (static_cast<int>(magnitude.size()) < width)
        text.append(width - magnitude.size(), '0');
    return text + magnitude;
}

// The item text of a value with `significant` digits and the given exponent letter.
std::string formatItem(double value, int significant, char exponentLetter, int exponentWidth)
{
    if (value == 0)
        return " 0 ";
    std::string text(1, value < 0 ? '-' : ' ');

    std::string digits;
    int shift = 0;
    exactDigits(std::fabs(value), digits, shift);
    int exponent = static_cast<int>(digits.size()) - 1 + shift;   // value = d.ddd × 10^exponent

    // Rounding on the first dropped digit, half away from zero.
    if (static_cast<int>(digits.size()) > significant) {
        bool roundUp = digits[significant] >= '5';
        digits.resize(significant);
        if (roundUp) {
            int i = significant - 1;
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                digits.insert(digits.begin(), '1');
                digits.pop_back();
                ++exponent;
            }
        }
    }
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    int count = static_cast<int>(digits.size());

    if (exponent >= 0 && exponent + 1 <= significant) {
        // Fixed: the integer part, then the fraction if any.
        int integerDigits = exponent + 1;
        if (count <= integerDigits) {
            text += digits;
            text.append(integerDigits - count, '0');
        } else {
            text += digits.substr(0, integerDigits);
            text += '.';
            text += digits.substr(integerDigits);
        }
    } else if (exponent < 0 && -exponent - 1 + count <= significant) {
        // Fixed below 1: the places after the point are the leading zeros and the digits.
        text += '.';
        text.append(-exponent - 1, '0');
        text += digits;
    } else {
        text += digits[0];
        if (count > 1) {
            text += '.';
            text += digits.substr(1);
        }
        text += exponentLetter;
        text += exponentText(exponent, exponentWidth);
    }
    text += ' ';
    return text;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 99;
}

// &H / &O digits from `pos`: a non-negative integer, rounded to the nearest float.
float parseRadix(const std::string& text, std::size_t pos, int bitsPerDigit)
{
    const int radix = 1 << bitsPerDigit;
    unsigned __int128 value = 0;
    for (; pos < text.size() && digitValue(text[pos]) < radix; ++pos) {
        if ((value >> (128 - bitsPerDigit)) != 0)
            raiseFault(ErrOverflow);   // at least 2^128, beyond every float
        value = (value << bitsPerDigit) | static_cast<unsigned>(digitValue(text[pos]));
    }
    float result = static_cast<float>(value);   // correctly rounded
    if (std::isinf(result))
        raiseFault(ErrOverflow);
    return result;
}

locale_t cLocale()
{
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

}  // namespace

std::string formatNumber(float value) { return formatItem(value, 6, 'E', 2); }

std::string formatNumber(double value) { return formatItem(value, 15, 'D', 3); }

float parseNumber(const std::string& text)
{
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    auto at = [&](std::size_t i) { return i < text.size() ? text[i] : '\0'; };

    char first = at(pos);
    if (first == '&') {
        char letter = at(pos + 1);
        if (letter == 'H' || letter == 'h')
            return parseRadix(text, pos + 2, 4);
        if (letter == 'O' || letter == 'o')
            return parseRadix(text, pos + 2, 3);
        return 0.0f;
    }
    bool signFirst = first == '+' || first == '-';
    if (!(isDigit(first) || (signFirst && (isDigit(at(pos + 1)) || at(pos + 1) == '.')) ||
          (first == '.' && isDigit(at(pos + 1)))))
        return 0.0f;

    // A clean copy of the number for the correctly rounded conversion.
    std::string clean;
    if (signFirst)
        clean += text[pos++];
    bool anyDigit = false;
    for (; isDigit(at(pos)); ++pos, anyDigit = true)
        clean += text[pos];
    if (at(pos) == '.') {
        clean += text[pos++];
        for (; isDigit(at(pos)); ++pos, anyDigit = true)
            clean += text[pos];
    }
    if (!anyDigit)
        return 0.0f;   // a sign and a point alone
    char letter = at(pos);
    if (letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') {
        std::size_t p = pos + 1;
        std::string exponent = "e";
        if (at(p) == '+' || at(p) == '-')
            exponent += text[p++];
        if (isDigit(at(p))) {
            for (; isDigit(at(p)); ++p)
                exponent += text[p];
            clean += exponent;
        }
    }

    float value = strtof_l(clean.c_str(), nullptr, cLocale());
    if (std::isinf(value))
        raiseFault(ErrOverflow);
    return value == 0 ? 0.0f : value;   // no negative zero
}
