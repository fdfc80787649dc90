#pragma once
// Numbers as text: the item form of every number printed or written to a file, and
// the reading of a number from the start of a text.
#include <string>

#include "platform/number_model.h"

// A single-precision value with 6 significant digits, sign position first and one
// blank after: " 10 ", "-.25 ", " .0001 ", " 1.23457E+06 ", " 0 ".
std::string formatNumber(float value);
inline std::string formatNumber(Single value) { return formatNumber(value.f()); }
// A double value (an expression's value rounded to double) with 15 significant digits:
// " 4.99999978172127 ", " 1.00000004749745D-003 ".
std::string formatNumber(double value);

// The number at the start of a text, as the nearest float: leading blanks skipped,
// decimal with an E/e/D/d exponent, or &H (hexadecimal) / &O (octal); a text that does
// not begin with a number reads as 0; beyond the float range is error 6.
float parseNumber(const std::string& text);
