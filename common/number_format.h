// Number output in the exact forms that the exchanged files document.
//
// Reals written with "%E" carry a three-digit exponent (1.234560E+002), as the
// files made on the original platform do; the C library here writes two digits
// (1.234560E+02). These helpers write the three-digit form with the field
// width counted on the final text, so columns line up as documented. The
// digits are printf's (same rounding), formed without printf: the solver
// writes tens of thousands of reals per run, and printf's format parsing and
// locale handling cost several times the conversion itself.
#pragma once

#include <cstddef>
#include <cstdio>

namespace textio {

// "%<width>.<precision>E" with a three-digit exponent, right-aligned in width.
// Returns the number of characters written (without the terminating NUL);
// the text is truncated to cap - 1 characters if cap is too small.
int format_e3(char* out, std::size_t cap, double value, int width = 0, int precision = 6);

// The same, written to a stream. Returns false when the write fails.
bool write_e3(std::FILE* file, double value, int width = 0, int precision = 6);

// Largest text format_e3 can produce for any width up to 64.
constexpr std::size_t e3_capacity = 96;

} // namespace textio
