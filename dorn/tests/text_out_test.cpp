// The engine's files without printf: every field comes out as "%hu" and
// "%lf" print it, so environment and candidate files stay the same to the
// byte for a seed.
#include "text_out.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace dorn {
namespace {

// What TextOut writes for one field, through a memory stream.
template <typename Put> std::string written(Put put) {
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* f = open_memstream(&data, &size);
    {
        TextOut out(f);
        put(out);
    }
    std::fclose(f);
    std::string text(data, size);
    std::free(data);
    return text;
}

std::string printf_fixed(double v) {
    char text[400];
    std::snprintf(text, sizeof text, "%lf", v);
    return text;
}

TEST(TextOut, RealsAsPercentLf) {
    const double cases[] = {0.0,
                            -0.0,
                            1.0,
                            0.5e-6, // half a unit of the sixth decimal, as near as binary comes
                            1.5e-6,
                            2.5e-6,
                            0.0000005,
                            0.1234565,
                            37.2774185,
                            -5.2,
                            999999.9999995,
                            1.0e12 - 1.0,
                            1.0e12,
                            1.0e15 + 0.5,
                            123456789012345678.0,
                            std::numeric_limits<double>::max(),
                            -std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
    for (double v : cases) EXPECT_EQ(written([v](TextOut& o) { o.put_fixed(v); }), printf_fixed(v)) << v;

    // Values of the engine's files (phenotypes, objectives, ranges) and short
    // decimals, many of them on or next to a half-way point of the sixth decimal.
    std::mt19937_64 random(11);
    for (int i = 0; i < 100000; ++i) {
        double v = 0.0;
        switch (i % 3) {
        case 0:
            v = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 80) - 70);
            break;
        case 1:
            v = static_cast<double>(static_cast<long long>(random() % 2000000000) - 1000000000) / 1.0e7;
            break;
        default:
            v = static_cast<double>(random() % 100000000) * 5.0e-7;
            break;
        }
        ASSERT_EQ(written([v](TextOut& o) { o.put_fixed(v); }), printf_fixed(v)) << std::hexfloat << v;
    }
}

TEST(TextOut, CountersAsPercentHuAndLongTextWhole) {
    for (unsigned v : {0u, 7u, 255u, 65535u}) {
        char text[16];
        std::snprintf(text, sizeof text, "%hu", static_cast<unsigned short>(v));
        EXPECT_EQ(written([v](TextOut& o) { o.put_unsigned(static_cast<unsigned short>(v)); }), text);
    }
    // More than the buffer holds, in pieces and in one, keeps every byte in order.
    std::string expected;
    const std::string text = written([&expected](TextOut& o) {
        for (int i = 0; i < 5000; ++i) {
            o.put("Genotype(");
            o.put_unsigned(static_cast<unsigned short>(i % 300));
            o.put(") ");
            o.put_fixed(i * 0.25);
            o.put('\n');
            char line[64];
            std::snprintf(line, sizeof line, "Genotype(%hu) %lf\n", static_cast<unsigned short>(i % 300),
                          i * 0.25);
            expected += line;
        }
        const std::string long_piece(40000, 'x');
        o.put(long_piece.c_str());
        expected += long_piece;
    });
    EXPECT_EQ(text, expected);
}

} // namespace
} // namespace dorn
