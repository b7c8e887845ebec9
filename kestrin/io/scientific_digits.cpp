#include "io/scientific_digits.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace kestrin {

namespace {

constexpr int smallest_exponent = -300;
constexpr int largest_exponent = 300;
constexpr int largest_precision = 9;

// 10^k in extended precision for k from smallest_exponent to largest_exponent,
// made once per process by repeated multiplication and division by ten:
// exact up to 10^27, beyond within 2e-17 relative (300 roundings of half an
// ulp, 5.4e-20 each), well inside the doubt below.
struct powers_of_ten {
    long double value[largest_exponent - smallest_exponent + 1];
    powers_of_ten() {
        long double up = 1.0L, down = 1.0L;
        value[-smallest_exponent] = 1.0L;
        for (int k = 1; k <= largest_exponent; ++k) {
            up *= 10.0L;
            value[k - smallest_exponent] = up;
        }
        for (int k = 1; k <= -smallest_exponent; ++k) {
            down /= 10.0L;
            value[-k - smallest_exponent] = down;
        }
    }
    long double of(int k) const { return value[k - smallest_exponent]; }
};

const powers_of_ten& powers() {
    static const powers_of_ten table;
    return table;
}

constexpr std::uint64_t integer_power_of_ten(int k) {
    std::uint64_t p = 1;
    for (int i = 0; i < k; ++i) p *= 10;
    return p;
}

// A relative error this large or more in the scaled value could change its
// rounding: well above the bound of the scaling (a few 1e-19).
constexpr long double doubt = 1.0e-15L;

} // namespace

int scientific_digits(char* out, std::size_t cap, double value, int width, int precision) {
    if (cap < 96 || precision < 0 || precision > largest_precision || !std::isfinite(value)) return 0;
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    std::uint64_t digits = 0;
    int exponent = 0;
    const std::uint64_t lower = integer_power_of_ten(precision);
    const std::uint64_t upper = 10 * lower;
    if (magnitude != 0.0) {
        if (!(magnitude > 1.0e-290) || !(magnitude < 1.0e290)) return 0;
        std::uint64_t bits = 0;
        std::memcpy(&bits, &magnitude, sizeof bits);
        // magnitude lies in [2^b, 2^(b+1)), so floor(log10(magnitude)) is
        // floor(b log10(2)) or one more (78913 / 2^18 is log10(2) to 1e-7,
        // exact in the floor for |b| < 1000).
        const int b = static_cast<int>((bits >> 52) & 0x7ff) - 1023;
        exponent = (b * 78913) >> 18;
        long double scaled = static_cast<long double>(magnitude) * powers().of(precision - exponent);
        if (scaled >= static_cast<long double>(upper)) {
            ++exponent;
            scaled = static_cast<long double>(magnitude) * powers().of(precision - exponent);
        }
        const long double low = static_cast<long double>(lower), high = static_cast<long double>(upper);
        if (scaled < low * (1.0L + doubt) || scaled > high * (1.0L - doubt)) return 0;
        const std::uint64_t whole = static_cast<std::uint64_t>(scaled); // scaled > 0: the floor
        const long double fraction = scaled - static_cast<long double>(whole);
        if (std::fabs(fraction - 0.5L) < doubt * scaled + 1.0e-9L) return 0;
        digits = whole + (fraction > 0.5L ? 1 : 0);
        if (digits == upper) { // rounds up to the next power of ten: 9.9999996 -> 1.000000E+001
            digits = lower;
            ++exponent;
        }
    }

    char text[32];
    int n = 0;
    if (negative) text[n++] = '-';
    char mantissa[16];
    for (int i = precision; i >= 0; --i) {
        mantissa[i] = static_cast<char>('0' + digits % 10);
        digits /= 10;
    }
    text[n++] = mantissa[0];
    if (precision > 0) {
        text[n++] = '.';
        std::memcpy(text + n, mantissa + 1, static_cast<std::size_t>(precision));
        n += precision;
    }
    text[n++] = 'E';
    text[n++] = exponent < 0 ? '-' : '+';
    const int e = exponent < 0 ? -exponent : exponent;
    text[n++] = static_cast<char>('0' + e / 100);
    text[n++] = static_cast<char>('0' + e / 10 % 10);
    text[n++] = static_cast<char>('0' + e % 10);

    int pad = width > n ? width - n : 0;
    if (width > 64) pad = 64 - n > 0 ? 64 - n : 0;
    std::memset(out, ' ', static_cast<std::size_t>(pad));
    std::memcpy(out + pad, text, static_cast<std::size_t>(n));
    out[pad + n] = '\0';
    return pad + n;
}

} // namespace kestrin
