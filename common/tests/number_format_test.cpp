#include "number_format.h"

#include <cmath>
#include <gtest/gtest.h>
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
