#include "text_out.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace dorn {

namespace {

// Longest "%lf" text: 309 integer digits of the largest double, sign, point
// and six decimals.
constexpr std::size_t longest_fixed = 320;

// "%.6f" of a value below 1e12 in magnitude from one extended-precision
// product: value x 10^6 carries a relative error below 6e-20 (one rounding of
// a 64-bit mantissa), so its rounding to an integer is the exact value's
// unless it lies within that error of a half-way point; there, and for larger
// values, infinities and NaNs, it declines (returns 0) and std::to_chars
// answers.
std::size_t fixed_six(char* out, double value) {
    if (!(std::fabs(value) < 1.0e12)) return 0;
    const long double scaled = std::fabs(static_cast<long double>(value)) * 1.0e6L;
    const unsigned long long whole = static_cast<unsigned long long>(scaled);
    const long double fraction = scaled - static_cast<long double>(whole);
    if (std::fabs(fraction - 0.5L) < 1.0e-18L * scaled + 1.0e-12L) return 0;
    const unsigned long long micro = whole + (fraction > 0.5L ? 1 : 0);
    char digits[24];
    int n = 0;
    unsigned long long rest = micro;
    do {
        digits[n++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest > 0);
    while (n < 7) digits[n++] = '0'; // at least "0.000000"
    std::size_t used = 0;
    if (std::signbit(value)) out[used++] = '-';
    for (int i = n - 1; i >= 6; --i) out[used++] = digits[i];
    out[used++] = '.';
    for (int i = 5; i >= 0; --i) out[used++] = digits[i];
    return used;
}

} // namespace

void TextOut::make_room(std::size_t n) {
    if (capacity - used_ < n) flush();
}

void TextOut::flush() {
    if (used_ > 0 && file_ != nullptr) std::fwrite(text_, 1, used_, file_);
    used_ = 0;
}

void TextOut::put(const char* text) {
    const std::size_t n = std::strlen(text);
    if (n > capacity) {
        flush();
        if (file_ != nullptr) std::fwrite(text, 1, n, file_);
        return;
    }
    make_room(n);
    std::memcpy(text_ + used_, text, n);
    used_ += n;
}

void TextOut::put(char c) {
    make_room(1);
    text_[used_++] = c;
}

void TextOut::put_unsigned(unsigned short value) {
    make_room(8);
    const std::to_chars_result r = std::to_chars(text_ + used_, text_ + capacity, value);
    used_ = static_cast<std::size_t>(r.ptr - text_);
}

void TextOut::put_fixed(double value) {
    make_room(longest_fixed);
    if (const std::size_t n = fixed_six(text_ + used_, value); n > 0) {
        used_ += n;
        return;
    }
    const std::to_chars_result r =
        std::to_chars(text_ + used_, text_ + capacity, value, std::chars_format::fixed, 6);
    if (r.ec != std::errc{}) return;
    used_ = static_cast<std::size_t>(r.ptr - text_);
}

} // namespace dorn
