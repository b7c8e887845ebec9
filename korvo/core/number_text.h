// Locale-independent number texts for captions and file fields (the window
// may run under a locale whose decimal separator is not '.'), and the one
// reader of a number given as a word: an option's value, a field of a
// results file, a cell of a laboratory table.
#pragma once

#include <string>
#include <string_view>

namespace korvo {

// Fixed-point with the given decimals, correctly rounded ("%.*f").
std::string fixed(double value, int decimals);
// Right-aligned in width; a longer text takes the room it needs ("%*.*f").
std::string fixed_width(double value, int width, int decimals);
// Fixed-point after rounding to at most `significant` significant digits,
// as the window's captions show reals (19.00, 0.800); a value with more
// integer digits than that is shown with an exponent (1.2345679E+008 for eight digits).
std::string fixed_significant(double value, int significant, int decimals);
// The shortest text that reads back as the same value (600, 0.3).
std::string shortest(double value);
// "%*.*E" with a three-digit exponent.
std::string exponent(double value, int width, int precision);

// The whole word as a finite real ("600", "-0.3", "+1.5E-003"); false for an
// empty word, trailing characters, an infinity or a NaN. The C format
// always: a decimal comma is the caller's to translate.
bool parse_real(std::string_view word, double& value);
// The whole word as a whole number in decimal ("64", "-1", "+3"); false
// otherwise, and for a value outside long long.
bool parse_whole(std::string_view word, long long& value);

} // namespace korvo
