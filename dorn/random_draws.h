// Draws derived from the MT19937 stream. RandomUnit includes both ends of
// [0, 1]; RandomInt rounds half away from zero, so its two end values are half
// as likely as each inner value (the engine's selection and crossing-point
// draws depend on exactly these weights).
#pragma once

#include <cstdint>

#include "mersenne_twister.h"

namespace dorn {

// Next 32-bit output scaled by 1/4294967295: a real in [0, 1], both ends included.
double RandomUnit(Mt19937& g);

// a + u * (b - a) with u = RandomUnit.
double RandomReal(Mt19937& g, double a, double b);

// lo + RoundHalfAway(u * (hi - lo)), as an 8-bit value.
std::uint8_t RandomInt(Mt19937& g, int lo, int hi);

// True when p >= 1 (no number is drawn), otherwise true when u <= p.
bool Flip(Mt19937& g, double p);

// Nearest integer, halves rounded away from zero (-2.5 -> -3, 2.5 -> 3).
// Returned as a double so that huge or non-finite arguments stay defined.
double RoundHalfAway(double x);

} // namespace dorn
