#include "number_format.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {
std::string e3(double v, int width = 0, int precision = 6) {
    char buf[textio::e3_capacity];
    textio::format_e3(buf, sizeof buf, v, width, precision);
    return buf;
}
} // namespace

TEST(NumberFormat, ThreeDigitExponent) {
    struct Case {
        double value;
        int width, precision;
        const char* text;
    } cases[] = {
        {123.456, 0, 6, "1.234560E+002"},
        {-0.001, 0, 6, "-1.000000E-003"},
        {0.0, 0, 6, "0.000000E+000"},
        {1e-300, 0, 6, "1.000000E-300"},
        {-1.5, 15, 6, " -1.500000E+000"},
        {2.5, 12, 3, "  2.500E+000"},
        {0.8, 23, 14, "  8.00000000000000E-001"},
    };
    for (const auto& c : cases) EXPECT_EQ(e3(c.value, c.width, c.precision), c.text) << c.value;
    EXPECT_EQ(e3(-1.5, 15).size(), 15u);
}

TEST(NumberFormat, NonFiniteValuesHaveNoExponent) {
    EXPECT_EQ(e3(INFINITY), "INF");
    EXPECT_EQ(e3(-INFINITY, 6), "  -INF");
}

TEST(NumberFormat, SmallBufferIsTruncatedSafely) {
    char buf[5];
    textio::format_e3(buf, sizeof buf, 123.456);
    EXPECT_STREQ(buf, "1.23");
}

namespace {
// printf's "%.*E" with the exponent widened to three digits: the text the
// exchanged files have always carried.
std::string printf_e3(double v, int width, int precision) {
    char text[128];
    const int n = std::snprintf(text, sizeof text, "%.*E", precision, v);
    char widened[160];
    int k = 0;
    for (int i = 0; i < n; ++i) {
        widened[k++] = text[i];
        if (text[i] == 'E' && n - i == 4) { // "E+02": a sign and two digits follow
            widened[k++] = text[++i];
            widened[k++] = '0';
        }
    }
    widened[k] = '\0';
    char padded[200];
    std::snprintf(padded, sizeof padded, "%*s", width, widened);
    return padded;
}
} // namespace

// Every bit pattern class: random sign, exponent and mantissa (subnormals,
// huge and tiny values, NaNs with payloads), values of the magnitudes the
// solver writes, and decimal ties whose rounding depends on the exact binary
// value. Precisions 0 to 17 and the widths the writers use.
TEST(NumberFormat, EqualsPrintfOnLargeRandomSample) {
    std::mt19937_64 random(20261215);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> decade(-12, 12);
    const int widths[] = {0, 12, 15, 23};
    int mismatches = 0;
    for (int i = 0; i < 400000 && mismatches < 10; ++i) {
        double v;
        switch (i % 4) {
        case 0: {
            const std::uint64_t bits = random();
            std::memcpy(&v, &bits, sizeof v);
            break;
        }
        case 1:
            v = mantissa(random) * std::pow(10.0, decade(random));
            break;
        case 2: // k / 2^m: exact binary fractions, many of them decimal ties
            v = static_cast<double>(static_cast<std::int64_t>(random() % 2000001) - 1000000) /
                static_cast<double>(1u << (random() % 20));
            break;
        default:
            v = static_cast<double>(static_cast<std::int64_t>(random() % 2000001) - 1000000);
            break;
        }
        const int precision = static_cast<int>(random() % 18);
        const int width = widths[random() % 4];
        const std::string expected = printf_e3(v, width, precision);
        const std::string got = e3(v, width, precision);
        if (got != expected) {
            ++mismatches;
            ADD_FAILURE() << "value " << printf_e3(v, 0, 17) << " width " << width << " precision "
                          << precision << ": " << got << " instead of " << expected;
        }
    }
}

TEST(NumberFormat, SpecialValuesAsPrintfWritesThem) {
    const double values[] = {
        0.0,       -0.0, INFINITY, -INFINITY, NAN,   -NAN,  5e-324, -5e-324, 1.7976931348623157e308,
        9.9999995, 9.5,  0.5,      2.5e-5,    1e100, 1e-100};
    for (double v : values)
        for (int precision : {0, 1, 6, 14})
            for (int width : {0, 15}) EXPECT_EQ(e3(v, width, precision), printf_e3(v, width, precision)) << v;
}
