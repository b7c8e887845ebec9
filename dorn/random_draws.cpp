/*
 * Turns generator words into reals, small integers and yes/no decisions; apart from Flip with p >=
 * 1, each draw consumes exactly one word, which keeps the stream reproducible.
 */
#include "random_draws.h"

#include <cmath>

namespace dorn {

double RandomUnit(Mt19937& g) {
    return static_cast<double>(NextWord(g)) * (1.0 / 4294967295.0);
}

double RandomReal(Mt19937& g, double a, double b) {
    return a + RandomUnit(g) * (b - a);
}

std::uint8_t RandomInt(Mt19937& g, int lo, int hi) {
    const double u = RandomUnit(g);
    const double offset = RoundHalfAway(u * static_cast<double>(hi - lo));
    return static_cast<std::uint8_t>(lo + static_cast<int>(offset));
}

bool Flip(Mt19937& g, double p) {
    if (p >= 1.0) return true;
    return RandomUnit(g) <= p;
}

double RoundHalfAway(double x) {
    const double whole = std::trunc(x);
    const double fraction = x - whole;
    // An infinite x makes the fraction NaN, so both comparisons fail and x returns unchanged.
    if (fraction < 0.0) return fraction <= -0.5 ? whole - 1.0 : whole;
    return fraction >= 0.5 ? whole + 1.0 : whole;
}

} // namespace dorn
