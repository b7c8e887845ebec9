#include "number_format.h"

#include <cstring>

namespace textio {

int format_e3(char* out, std::size_t cap, double value, int width, int precision) {
    char text[e3_capacity];
    if (precision < 0) precision = 0;
    if (precision > 40) precision = 40;
    int n = std::snprintf(text, sizeof text, "%.*E", precision, value);
    if (n < 0) n = 0;
    if (n >= static_cast<int>(sizeof text)) n = static_cast<int>(sizeof text) - 1;

    // Widen a two-digit exponent: "E+02" -> "E+002". Infinities and NaNs have none.
    char* e = std::strchr(text, 'E');
    if (e != nullptr && (e[1] == '+' || e[1] == '-')) {
        int digits = static_cast<int>(std::strlen(e + 2));
        if (digits == 2 && n + 1 < static_cast<int>(sizeof text)) {
            std::memmove(e + 3, e + 2, 3); // two digits and the NUL
            e[2] = '0';
            ++n;
        }
    }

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
