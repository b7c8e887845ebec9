// Reals of the result files, formatted once and remembered.
//
// The increment reports restate the whole model every increment, and most of
// it does not change from one increment to the next: node coordinates, the
// material constants, Gauss-point positions, prescribed displacements and the
// many components that stay exactly zero. Turning a double into "%E" text
// costs a few thousand instructions; finding the text of a value written
// before costs a few dozen. The text is the one textio::write_e3 writes, so
// every file is the same to the byte.
#pragma once

#include <cstddef>
#include <cstdio>

namespace kestrin {

// The same text as textio::format_e3(out, cap, value, width, precision),
// for a cap of at least textio::e3_capacity; returns its length.
int real_text(char* out, std::size_t cap, double value, int width = 0, int precision = 6);

// The same text again, formed without looking up or remembering it: for
// values that are new at every step.
int fresh_real_text(char* out, std::size_t cap, double value, int width = 0, int precision = 6);

// Writes value as textio::write_e3(f, value, width, precision) does. Returns
// false when the write fails.
bool write_real(std::FILE* f, double value, int width = 0, int precision = 6);

} // namespace kestrin
