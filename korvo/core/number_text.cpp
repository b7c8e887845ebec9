/*
 * Turns numbers into text and words into numbers through to_chars and from_chars, which ignore the
 * locale. The writers that use to_chars directly give "?" when the text does not fit their buffer,
 * while the exponent form is left to textio::format_e3. The readers assign value only once the
 * whole word is accepted, so a caller's earlier value survives a refused word.
 */
#include "number_text.h"

#include "number_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace korvo {

std::string fixed(double value, int decimals) {
    // The largest double has 309 integer digits; with a sign and the point, 89 decimals still fit.
    // to_chars writes no terminator, so the string is built up to result.ptr.
    char text[400];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return "?";
    return std::string(text, result.ptr);
}

std::string fixed_width(double value, int width, int decimals) {
    std::string text = fixed(value, decimals);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

std::string fixed_significant(double value, int significant, int decimals) {
    // Zero, infinities and NaN have no digits to round and go straight to the fixed form.
    if (value != 0.0 && std::isfinite(value)) {
        char text[64];
        // Round to the significant digits first, through the shortest
        // scientific text of that precision.
        auto result = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::scientific,
                                    significant - 1);
        if (result.ec == std::errc()) {
            *result.ptr = '\0';
            double rounded = 0.0;
            auto back = std::from_chars(text, result.ptr, rounded);
            // The rounded value must replace the original before the size test below: 999.6 at
            // three digits becomes 1000, which needs the exponent form, while 99.96 becomes 100
            // and stays fixed.
            if (back.ec == std::errc()) value = rounded;
        }
        // More integer digits than significant ones: the caption switches to
        // the exponent form rather than showing invented digits.
        if (std::fabs(value) >= std::pow(10.0, significant)) return exponent(value, 0, significant - 1);
    }
    return fixed(value, decimals);
}

std::string shortest(double value) {
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string("?");
}

std::string exponent(double value, int width, int precision) {
    char text[textio::e3_capacity];
    textio::format_e3(text, sizeof text, value, width, precision);
    return text;
}

namespace {

// from_chars reads no plus sign; a leading one is taken as a user writes it.
// "+-1" is no number.
std::string_view without_plus(std::string_view word) {
    if (word.size() < 2 || word.front() != '+') return word;
    // Stripping the plus from "+-1" would leave "-1", which from_chars accepts; an empty word
    // makes both readers refuse it.
    return word[1] == '-' ? std::string_view() : word.substr(1);
}

} // namespace

bool parse_real(std::string_view word, double& value) {
    word = without_plus(word);
    double read = 0.0;
    // from_chars stops at the first character it cannot use, so the end pointer is compared to
    // refuse "600x". It also reads "inf" and "nan", hence the finite test.
    const auto result = std::from_chars(word.data(), word.data() + word.size(), read);
    if (word.empty() || result.ec != std::errc() || result.ptr != word.data() + word.size() ||
        !std::isfinite(read))
        return false;
    value = read;
    return true;
}

bool parse_whole(std::string_view word, long long& value) {
    word = without_plus(word);
    long long read = 0;
    // "12.5" stops at the point and is refused, not truncated to 12.
    const auto result = std::from_chars(word.data(), word.data() + word.size(), read);
    if (word.empty() || result.ec != std::errc() || result.ptr != word.data() + word.size()) return false;
    value = read;
    return true;
}

} // namespace korvo
