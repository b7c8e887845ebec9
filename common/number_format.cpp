#include "number_format.h"

#include <charconv>
#include <cstring>

namespace textio {

namespace {

// The "%.<precision>E" text of value with at least three exponent digits.
// std::to_chars in scientific form with a precision is specified as printf's
// "%.*e" in the C locale, so the digits and their rounding are printf's; only
// the letter case and the exponent's width differ. Infinities and NaNs come out
// as "inf", "-nan" etc. and are upper-cased like printf's "%E" writes them.
int scientific_text(char* text, std::size_t cap, double value, int precision) {
    const std::to_chars_result r =
        std::to_chars(text, text + cap, value, std::chars_format::scientific, precision);
    if (r.ec != std::errc{}) return 0;
    int n = static_cast<int>(r.ptr - text);
    char* e = static_cast<char*>(std::memchr(text, 'e', static_cast<std::size_t>(n)));
    if (e == nullptr) {
        for (int i = 0; i < n; ++i)
            if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
        return n;
    }
    *e = 'E';
    // Widen a two-digit exponent: "E+02" -> "E+002".
    const int digits = n - static_cast<int>(e + 2 - text);
    if (digits == 2 && n + 1 < static_cast<int>(cap)) {
        e[4] = e[3];
        e[3] = e[2];
        e[2] = '0';
        ++n;
    }
    return n;
}

} // namespace

int format_e3(char* out, std::size_t cap, double value, int width, int precision) {
    char text[e3_capacity];
    if (precision < 0) precision = 0;
    if (precision > 40) precision = 40;
    const int n = scientific_text(text, sizeof text, value, precision);

    int pad = width > n ? width - n : 0;
    if (width > 64) pad = 64 - n > 0 ? 64 - n : 0;
    int total = pad + n;
    if (cap == 0) return total;
    int written = 0;
    for (int i = 0; i < pad && written + 1 < static_cast<int>(cap); ++i) out[written++] = ' ';
    for (int i = 0; i < n && written + 1 < static_cast<int>(cap); ++i) out[written++] = text[i];
    out[written] = '\0';
    return written;
}

bool write_e3(std::FILE* file, double value, int width, int precision) {
    char text[e3_capacity];
    int n = format_e3(text, sizeof text, value, width, precision);
    return std::fwrite(text, 1, static_cast<std::size_t>(n), file) == static_cast<std::size_t>(n);
}

} // namespace textio
