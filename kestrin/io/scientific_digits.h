// The "%.<precision>E" text of a double with a three-digit exponent, formed
// by scaling instead of by an exact conversion: in double precision where the
// power of ten is an exact double (one rounding, 1.1e-16), otherwise in
// extended precision.
//
// The scaled value carries a relative error below 2e-16, so its rounding to
// precision + 1 digits is the exact value's rounding unless it lies within
// that error of a half-way point or of a power of ten; then, and for
// infinities, NaNs, values beyond 1e+290 or below 1e-290 in magnitude and
// precisions above 9, the routine declines and the caller takes the exact
// conversion (textio::format_e3). Its text, where it gives one, is that
// conversion's to the byte.
#pragma once

#include <cstddef>

namespace kestrin {

// Writes the text, right-aligned in width (up to 64), and its terminating
// NUL into out (cap >= 96); returns its length, or 0 when it declines.
int scientific_digits(char* out, std::size_t cap, double value, int width, int precision);

} // namespace kestrin
