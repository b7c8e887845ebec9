// Locale-independent number texts for captions and file fields (the window
// may run under a locale whose decimal separator is not '.').
#pragma once

#include <string>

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

} // namespace korvo
