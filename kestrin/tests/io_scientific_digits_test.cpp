// Reals by extended-precision scaling: wherever the routine gives a text it
// is the exact conversion's (textio::format_e3, printf's digits and
// rounding), and it declines only near a half-way point, at a power of ten
// and outside its range.
#include "io/scientific_digits.h"

#include "number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace kestrin {
namespace {

std::string exact(double value, int width, int precision) {
    char text[textio::e3_capacity];
    const int n = textio::format_e3(text, sizeof text, value, width, precision);
    return std::string(text, static_cast<std::size_t>(n));
}

// The routine's text, or "" where it declines.
std::string scaled(double value, int width, int precision) {
    char text[textio::e3_capacity];
    const int n = scientific_digits(text, sizeof text, value, width, precision);
    return std::string(text, static_cast<std::size_t>(n));
}

double from_bits(std::uint64_t bits) {
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

TEST(ScientificDigits, EdgeCasesGiveTheExactTextOrDecline) {
    const double cases[] = {0.0,
                            -0.0,
                            1.0,
                            -100.6,
                            9.9999995,
                            9.99999949999,
                            9.9999996,
                            0.5,
                            1.5e-7,
                            12345675.0, // a true half-way point at seven digits
                            12345665.0,
                            2.5,
                            1.0e290,
                            9.9e289,
                            1.1e-290,
                            1.0e-300,
                            std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN(),
                            -2.525097e-6,
                            3.472008e-7,
                            -3.710129e-17,
                            0.1,
                            0.3,
                            1.0 / 3.0};
    for (double v : cases)
        for (int precision : {0, 3, 6, 9})
            for (int width : {0, 15, 70}) {
                const std::string s = scaled(v, width, precision);
                if (!s.empty()) {
                    EXPECT_EQ(s, exact(v, width, precision)) << v << " " << width << " " << precision;
                }
            }
    // Values of the result files never need the exact path.
    EXPECT_EQ(scaled(-100.6, 16, 6), "  -1.006000E+002");
    EXPECT_EQ(scaled(0.0, 0, 6), "0.000000E+000");
    EXPECT_EQ(scaled(-0.0, 0, 6), "-0.000000E+000");
    EXPECT_EQ(scaled(9.9999996, 0, 6), "1.000000E+001");
    // A true half-way point goes to the exact conversion, whose rounding rule decides it.
    EXPECT_EQ(scaled(12345675.0, 0, 6), "");
    EXPECT_EQ(scaled(std::numeric_limits<double>::infinity(), 0, 6), "");
    EXPECT_EQ(scaled(1.0, 0, 12), "");
}

// Doubles of every exponent the routine takes (random bit patterns) and
// doubles with few decimal digits (near half-way points), at the
// precisions of the result files.
TEST(ScientificDigits, RandomValuesGiveTheExactText) {
    std::mt19937_64 random(20261231);
    int given = 0, declined = 0;
    for (int i = 0; i < 200000; ++i) {
        double v = from_bits(random());
        if (i % 2 == 1) {
            // k / 10^j with k of up to 9 digits: many sit exactly or nearly half-way.
            const double k = static_cast<double>(random() % 1000000000);
            v = k / std::pow(10.0, static_cast<double>(random() % 12)) * (random() % 2 ? 1.0 : -1.0);
        }
        const int precision = i % 3 == 0 ? 3 : 6;
        const std::string s = scaled(v, 15, precision);
        if (s.empty()) {
            ++declined;
            continue;
        }
        ++given;
        ASSERT_EQ(s, exact(v, 15, precision)) << std::hexfloat << v;
    }
    // The routine is worth having only if it answers nearly always; of the
    // random bit patterns about 3 % lie beyond +-1e290, of the short decimals
    // some sit on half-way points.
    EXPECT_GT(given, 9 * (given + declined) / 10);
}

// Stresses, strains and displacements as the solver writes them.
TEST(ScientificDigits, SolverMagnitudesAreAnsweredAndExact) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    int declined = 0;
    for (int i = 0; i < 100000; ++i) {
        const double v =
            mantissa(random) * std::pow(10.0, static_cast<double>(static_cast<int>(random() % 30) - 20));
        const std::string s = scaled(v, 0, 6);
        if (s.empty()) {
            ++declined;
            continue;
        }
        ASSERT_EQ(s, exact(v, 0, 6)) << std::hexfloat << v;
    }
    EXPECT_LT(declined, 10);
}

} // namespace
} // namespace kestrin
