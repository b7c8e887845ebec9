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

// 10^k for the precisions taken.
constexpr std::uint64_t integer_powers[largest_precision + 2] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000, 10000000000};

// A relative error this large or more in the scaled value could change its
// rounding: well above the bound of the scaling (a few 1e-19).
constexpr long double doubt = 1.0e-15L;

// 10^k up to 10^22, each an exact double: one multiplication or division by
// it rounds once, to within 2^-53 (1.1e-16) of the exact product, nine
// times inside the doubt, so the same tests decide in double precision for
// the magnitudes of the result files (1e-16 to 1e+22 at seven digits).
constexpr int largest_exact_power = 22;
constexpr double exact_powers[largest_exact_power + 1] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The decimal digits and exponent of magnitude in double precision, or
// false where the product lies within the doubt of a half-way point or of
// the range of the digits, or the power of ten is not an exact double.
bool double_digits(double magnitude, int precision, std::uint64_t lower, std::uint64_t upper,
                   std::uint64_t& digits, int& exponent) {
    int k = precision - exponent;
    if (k < -largest_exact_power || k > largest_exact_power) return false;
    double scaled = k >= 0 ? magnitude * exact_powers[k] : magnitude / exact_powers[-k];
    if (scaled >= static_cast<double>(upper)) {
        --k;
        if (k < -largest_exact_power) return false;
        scaled = k >= 0 ? magnitude * exact_powers[k] : magnitude / exact_powers[-k];
    }
    const double d = static_cast<double>(doubt);
    const double low = static_cast<double>(lower), high = static_cast<double>(upper);
    if (scaled < low * (1.0 + d) || scaled > high * (1.0 - d)) return false;
    const std::uint64_t whole = static_cast<std::uint64_t>(scaled);
    const double fraction = scaled - static_cast<double>(whole); // exact: scaled < 2^53
    if (std::fabs(fraction - 0.5) < d * scaled + 1.0e-9) return false;
    digits = whole + (fraction > 0.5 ? 1 : 0);
    exponent = precision - k;
    return true;
}

// The same in extended precision, for every exponent of the range.
bool extended_digits(double magnitude, int precision, std::uint64_t lower, std::uint64_t upper,
                     std::uint64_t& digits, int& exponent) {
    long double scaled = static_cast<long double>(magnitude) * powers().of(precision - exponent);
    if (scaled >= static_cast<long double>(upper)) {
        ++exponent;
        scaled = static_cast<long double>(magnitude) * powers().of(precision - exponent);
    }
    const long double low = static_cast<long double>(lower), high = static_cast<long double>(upper);
    if (scaled < low * (1.0L + doubt) || scaled > high * (1.0L - doubt)) return false;
    const std::uint64_t whole = static_cast<std::uint64_t>(scaled); // scaled > 0: the floor
    const long double fraction = scaled - static_cast<long double>(whole);
    if (std::fabs(fraction - 0.5L) < doubt * scaled + 1.0e-9L) return false;
    digits = whole + (fraction > 0.5L ? 1 : 0);
    return true;
}

} // namespace

int scientific_digits(char* out, std::size_t cap, double value, int width, int precision) {
    if (cap < 96 || precision < 0 || precision > largest_precision || !std::isfinite(value)) return 0;
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    std::uint64_t digits = 0;
    int exponent = 0;
    const std::uint64_t lower = integer_powers[precision];
    const std::uint64_t upper = integer_powers[precision + 1];
    if (magnitude != 0.0) {
        if (!(magnitude > 1.0e-290) || !(magnitude < 1.0e290)) return 0;
        std::uint64_t bits = 0;
        std::memcpy(&bits, &magnitude, sizeof bits);
        // magnitude lies in [2^b, 2^(b+1)), so floor(log10(magnitude)) is
        // floor(b log10(2)) or one more (78913 / 2^18 is log10(2) to 1e-7,
        // exact in the floor for |b| < 1000).
        const int b = static_cast<int>((bits >> 52) & 0x7ff) - 1023;
        exponent = (b * 78913) >> 18;
        if (!double_digits(magnitude, precision, lower, upper, digits, exponent))
            if (!extended_digits(magnitude, precision, lower, upper, digits, exponent)) return 0;
        if (digits == upper) { // rounds up to the next power of ten: 9.9999996 -> 1.000000E+001
            digits = lower;
            ++exponent;
        }
    }

    // The text is sign, digit, point and precision digits, "E", the exponent's
    // sign and three digits, right-aligned in width (at most 64).
    const int length = (negative ? 1 : 0) + 1 + (precision > 0 ? 1 + precision : 0) + 5;
    int pad = width > length ? width - length : 0;
    if (width > 64) pad = 64 - length > 0 ? 64 - length : 0;
    char* p = out;
    for (int i = 0; i < pad; ++i) *p++ = ' ';
    if (negative) *p++ = '-';
    char* first = p;
    p += precision > 0 ? precision + 2 : 1;
    for (int i = precision; i >= 1; --i) {
        first[i + 1] = static_cast<char>('0' + digits % 10);
        digits /= 10;
    }
    first[0] = static_cast<char>('0' + digits);
    if (precision > 0) first[1] = '.';
    const int e = exponent < 0 ? -exponent : exponent;
    p[0] = 'E';
    p[1] = exponent < 0 ? '-' : '+';
    p[2] = static_cast<char>('0' + e / 100);
    p[3] = static_cast<char>('0' + e / 10 % 10);
    p[4] = static_cast<char>('0' + e % 10);
    p[5] = '\0';
    return pad + length;
}

} // namespace kestrin
