#include "plain_text_records.h"

#include "simulated_results.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace korvo {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Blanks within a line, as the token readers count them.
bool is_line_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The first tokens of one line, at most `cap`. Returns how many the line
// holds, or with `whole` false, at most cap + 1 (the rest of the line unread).
int split_line(std::string_view line, std::string_view* tokens, int cap, bool whole = true) {
    int count = 0;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n) {
        while (i < n && is_line_blank(line[i])) ++i;
        if (i == n) break;
        if (count == cap && !whole) return count + 1;
        const std::size_t start = i;
        while (i < n && !is_line_blank(line[i])) ++i;
        if (count < cap) tokens[count] = line.substr(start, i - start);
        ++count;
    }
    return count;
}

bool plain_integer(std::string_view token) {
    std::size_t i = token.empty() ? 0 : (token[0] == '+' || token[0] == '-') ? 1 : 0;
    if (i == token.size()) return false;
    for (; i < token.size(); ++i)
        if (!is_digit(token[i])) return false;
    return true;
}

// Walks the text's lines: next(line) until it returns false.
class Lines {
  public:
    explicit Lines(std::string_view text) : text_(text) {}
    bool next(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        const void* found = std::memchr(text_.data() + pos_, '\n', text_.size() - pos_);
        const std::size_t end =
            found == nullptr ? text_.size()
                             : static_cast<std::size_t>(static_cast<const char*>(found) - text_.data());
        line = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        return true;
    }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

constexpr double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The solver's own form, "[+-]d.ddddddE[+-]ddd", read at its fixed positions;
// false for any other form, or a scale beyond the exact powers of ten.
bool solver_form(std::string_view token, double& value) {
    const bool signed_form = !token.empty() && (token[0] == '-' || token[0] == '+');
    if (token.size() != (signed_form ? 14u : 13u)) return false;
    const char* p = token.data() + (signed_form ? 1 : 0);
    if (p[1] != '.' || (p[8] != 'E' && p[8] != 'e') || (p[9] != '+' && p[9] != '-')) return false;
    static constexpr int digit_at[] = {0, 2, 3, 4, 5, 6, 7, 10, 11, 12};
    unsigned d[10];
    for (int k = 0; k < 10; ++k) {
        d[k] = static_cast<unsigned>(static_cast<unsigned char>(p[digit_at[k]])) - '0';
        if (d[k] > 9) return false;
    }
    const std::uint64_t digits =
        ((((((d[0] * 10ULL + d[1]) * 10 + d[2]) * 10 + d[3]) * 10 + d[4]) * 10 + d[5]) * 10) + d[6];
    const int exponent = static_cast<int>(d[7] * 100 + d[8] * 10 + d[9]);
    const int scale = (p[9] == '-' ? -exponent : exponent) - 6;
    if (scale < -22 || scale > 22) return false;
    const double m = static_cast<double>(digits);
    const double v = scale >= 0 ? m * exact_powers_of_ten[scale] : m / exact_powers_of_ten[-scale];
    value = token[0] == '-' ? -v : v;
    return true;
}

// The solver writes each value of a table row right-aligned in a field of
// 17 characters ("%17.6E"). A row in that form is cut at its fields rather
// than searched for blanks one character at a time. Each field begins with a
// blank and ends with its one token, in the solver's own form, so the tokens
// and their values are those the blank search and plain_number give. Returns
// the number of values, or -1 when the line is not in that form (at most
// `cap` fields).
int solver_form_fields(std::string_view line, double* record, int cap) {
    constexpr std::size_t field = 17;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.size() % field != 0 || line.size() / field > static_cast<std::size_t>(cap))
        return -1;
    const int count = static_cast<int>(line.size() / field);
    for (int k = 0; k < count; ++k) {
        const std::string_view text = line.substr(static_cast<std::size_t>(k) * field, field);
        std::size_t start = 0;
        while (start < field && text[start] == ' ') ++start;
        if (start == 0 || !solver_form(text.substr(start), record[k])) return -1;
    }
    return count;
}

} // namespace

bool plain_number(std::string_view token, double& value) {
    if (solver_form(token, value)) return true;
    const std::size_t n = token.size();
    std::size_t i = 0;
    const bool negative = i < n && token[i] == '-';
    if (i < n && (token[i] == '+' || token[i] == '-')) ++i;
    // The digits as one integer while it stays exact, and the power of ten
    // that scales it.
    std::uint64_t digits = 0;
    int mantissa_digits = 0, fraction_digits = 0;
    while (i < n && is_digit(token[i])) {
        digits = digits * 10 + static_cast<std::uint64_t>(token[i++] - '0');
        ++mantissa_digits;
    }
    if (i < n && token[i] == '.') {
        ++i;
        while (i < n && is_digit(token[i])) {
            digits = digits * 10 + static_cast<std::uint64_t>(token[i++] - '0');
            ++mantissa_digits;
            ++fraction_digits;
        }
    }
    if (mantissa_digits == 0) return false;
    int exponent = 0;
    int exponent_digits = 0;
    if (i < n && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        const bool exponent_negative = i < n && token[i] == '-';
        if (i < n && (token[i] == '+' || token[i] == '-')) ++i;
        while (i < n && is_digit(token[i])) {
            if (exponent_digits < 6) exponent = exponent * 10 + (token[i] - '0');
            ++exponent_digits;
            ++i;
        }
        if (exponent_digits == 0) return false;
        if (exponent_negative) exponent = -exponent;
    }
    if (i != n) return false;
    // Clinger's fast path: an integer below 2^53 and a power of ten up to
    // 10^22 are both exact doubles, so one multiplication or division rounds
    // once, correctly, and gives the double that the correctly rounded
    // conversion gives. "%E" numbers (seven digits) almost always take it.
    const int scale = exponent - fraction_digits;
    if (mantissa_digits <= 15 && exponent_digits < 6 && scale >= -22 && scale <= 22) {
        const double m = static_cast<double>(digits);
        const double v = scale >= 0 ? m * exact_powers_of_ten[scale] : m / exact_powers_of_ten[-scale];
        value = negative ? -v : v;
        return true;
    }
    // from_chars takes no leading '+', as the token reader hands it none.
    const char* first = token.data() + (token[0] == '+' ? 1 : 0);
    const char* last = token.data() + n;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    return result.ec == std::errc() && result.ptr == last && std::isfinite(value);
}

bool read_plain_triax_text(KorvoState& s, std::string_view text) {
    if (text.empty()) return false; // a table the solver did not write
    Lines lines(text);
    std::string_view line;
    if (!lines.next(line)) { // the column heads
        s.maxResults = 0;
        return true;
    }
    std::string_view tokens[max_triax_record];
    double record[max_triax_record];
    int n = 0;
    while (lines.next(line)) {
        int count = solver_form_fields(line, record, max_triax_record);
        if (count < 0) {
            count = split_line(line, tokens, max_triax_record);
            if (count == 0) continue;
            if (count > max_triax_record) return false;
            for (int k = 0; k < count; ++k)
                if (!plain_number(tokens[k], record[k])) return false;
        }
        if (n == max_result_rows) return false;
        if (!triax_record_to_row(record, count, s.h, s.Results[static_cast<std::size_t>(n + 1)]))
            return false;
        ++n;
    }
    s.maxResults = n;
    return true;
}

bool plain_last_monitor_displacements(std::string_view text, int rows,
                                      std::vector<std::pair<double, double>>& displacements) {
    // "inc: N  u(act).x: ur  u(act).y: uz ...": the first six tokens.
    constexpr int fields = 6;
    displacements.clear();
    if (text.empty()) return false; // a file the solver did not write
    Lines lines(text);
    std::string_view line;
    std::string_view tokens[fields];
    while (lines.next(line)) {
        const int count = split_line(line, tokens, fields, false);
        if (count == 0) continue;
        double radial = 0.0, axial = 0.0;
        if (count < fields || !plain_integer(tokens[1]) || !plain_number(tokens[3], radial) ||
            !plain_number(tokens[5], axial))
            return false;
        displacements.emplace_back(radial, axial);
    }
    if (rows < 0 || static_cast<int>(displacements.size()) < rows) return false;
    displacements.erase(displacements.begin(), displacements.end() - rows);
    return true;
}

} // namespace korvo
