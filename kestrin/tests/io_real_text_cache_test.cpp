// Remembered real texts: whatever was written before, and whatever shares a
// table slot with it, every real comes out as textio::format_e3 writes it.
#include "io/real_text_cache.h"

#include "number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace kestrin {
namespace {

std::string reference(double value, int width, int precision) {
    char text[textio::e3_capacity];
    const int n = textio::format_e3(text, sizeof text, value, width, precision);
    return std::string(text, static_cast<std::size_t>(n));
}

// Writes the values through the cache into memory and returns the text.
class MemoryFile {
  public:
    MemoryFile() : file_(open_memstream(&data_, &size_)) {}
    ~MemoryFile() {
        if (file_ != nullptr) std::fclose(file_);
        std::free(data_);
    }
    std::FILE* get() const { return file_; }
    std::string text() {
        std::fflush(file_);
        return std::string(data_, size_);
    }

  private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};

TEST(RealTextCache, SameTextAsTheFormatterForEveryKindOfValueAndField) {
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -7.6e-5,
                             123456.789,
                             9.9999995e-3,
                             1e-300,
                             5e-324,
                             1.7976931348623157e308,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    const struct { int width, precision; } fields[] = {{0, 6}, {15, 6}, {12, 3}, {0, 0}, {40, 20}, {70, 6}};
    MemoryFile out;
    ASSERT_NE(out.get(), nullptr);
    std::string expected;
    // Twice over: the second pass is answered from the table.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& field : fields)
            for (double v : values) {
                EXPECT_TRUE(write_real(out.get(), v, field.width, field.precision));
                expected += reference(v, field.width, field.precision);
            }
    EXPECT_EQ(out.text(), expected);
}

TEST(RealTextCache, ShortBufferGetsTheFormattersTruncatedText) {
    // Remembered at full length first, then asked for into buffers too short.
    for (double v : {-7.6e-5, 0.0, 123456.789}) {
        char full[textio::e3_capacity];
        ASSERT_EQ(real_text(full, sizeof full, v, 15, 6), static_cast<int>(reference(v, 15, 6).size()));
        for (std::size_t cap : {std::size_t(1), std::size_t(5), std::size_t(15), std::size_t(16)}) {
            char expected[textio::e3_capacity], got[textio::e3_capacity];
            const int n = textio::format_e3(expected, cap, v, 15, 6);
            EXPECT_EQ(real_text(got, cap, v, 15, 6), n) << v << " cap " << cap;
            EXPECT_STREQ(got, expected) << v << " cap " << cap;
        }
    }
}

TEST(RealTextCache, ValuesSharingSlotsNeverAnswerForEachOther) {
    // Far more distinct values than slots, each revisited after others have
    // taken its slot, at alternating fields.
    MemoryFile out;
    ASSERT_NE(out.get(), nullptr);
    std::string expected;
    std::uint64_t state = 12345;
    double recent[64] = {};
    for (int i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const double fresh = std::ldexp(static_cast<double>(state >> 11), -40) - 4096.0;
        const double v = i % 3 == 0 ? recent[(state >> 7) % 64] : fresh;
        recent[i % 64] = fresh;
        const int width = i % 2 == 0 ? 0 : 15;
        write_real(out.get(), v, width, 6);
        expected += reference(v, width, 6);
    }
    EXPECT_EQ(out.text(), expected);
}

} // namespace
} // namespace kestrin
