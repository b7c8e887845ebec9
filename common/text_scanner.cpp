/*
 * Turns a character stream into words, lines and numbers using only fixed buffers. The readers
 * take characters through get() and hand back through unget() whatever they looked at but did not
 * use, so the next call starts exactly where the token ended. Both functions also keep the line
 * number, which stays right only if no code reads the stream past them. Reals are first collected
 * as text by a small hand-written grammar and then converted by std::from_chars.
 */
#include "text_scanner.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>

namespace textio {

namespace {

// EOF is not a blank, so loops that run while is_blank(c) holds also stop at the end of the file.
bool is_blank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool is_digit(int c) {
    return c >= '0' && c <= '9';
}
int lower(int c) {
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

} // namespace

// Pushed-back characters come first, the last one pushed before the others. A null file reads as
// an empty one.
int TextScanner::get() {
    int c;
    if (pushed_ > 0) {
        c = pushback_[--pushed_];
    } else {
        // One scanner reads its stream on one thread: no lock per character.
        c = file_ ? getc_unlocked(file_) : EOF;
    }
    if (c == '\n') ++line_;
    return c;
}

// Characters must be given back in the reverse of the order they were read. EOF is not stored; the
// next get() asks the stream again. A '\n' lowers the line number here because get() will count it
// a second time. The callers return at most a few characters, all just taken, so the buffer does
// not fill up.
void TextScanner::unget(int c) {
    if (c == EOF) return;
    if (c == '\n') --line_;
    if (pushed_ < pushback_capacity) pushback_[pushed_++] = c;
}

int TextScanner::peek() {
    int c = get();
    unget(c);
    return c;
}

void TextScanner::skip_blanks() {
    int c;
    do {
        c = get();
    } while (is_blank(c));
    unget(c);
}

bool TextScanner::at_end() {
    return peek() == EOF;
}

bool TextScanner::at_line_end() {
    int c;
    do {
        c = get();
    } while (c != '\n' && is_blank(c));
    unget(c);
    return c == '\n' || c == EOF;
}

Scan TextScanner::skip_word() {
    skip_blanks();
    int c = get();
    if (c == EOF) return Scan::end;
    while (c != EOF && !is_blank(c)) c = get();
    // The blank that ended the word goes back, so at_line_end() and skip_line() can still see a
    // line end there.
    unget(c);
    return Scan::ok;
}

std::size_t TextScanner::read_word(char* buf, std::size_t cap) {
    skip_blanks();
    std::size_t length = 0;
    for (int c = get(); c != EOF; c = get()) {
        if (is_blank(c)) {
            unget(c);
            break;
        }
        // Length keeps counting after the buffer is full. With cap = 8 a 9-character word stores 7
        // characters, ends at buf[7] and returns 9, so a caller detects the cut by length >= cap.
        if (length + 1 < cap) buf[length] = static_cast<char>(c);
        ++length;
    }
    if (cap > 0) buf[length < cap ? length : cap - 1] = '\0';
    return length;
}

bool TextScanner::skip_chars(int n) {
    // CR and LF count as one character each here, and characters taken before an early end stay
    // consumed.
    for (int i = 0; i < n; ++i) {
        if (get() == EOF) return false;
    }
    return true;
}

void TextScanner::skip_line() {
    int c;
    do {
        c = get();
    } while (c != EOF && c != '\n');
}

bool TextScanner::read_line(char* buf, std::size_t cap) {
    std::size_t n = 0;
    int c = get();
    // Only an end met before any character gives false; an empty line returns true with an empty
    // buffer.
    if (c == EOF) {
        if (cap > 0) buf[0] = '\0';
        return false;
    }
    while (c != EOF && c != '\n') {
        if (n + 1 < cap) buf[n++] = static_cast<char>(c);
        c = get();
    }
    if (n > 0 && buf[n - 1] == '\r') --n;
    if (cap > 0) buf[n] = '\0';
    return true;
}

Scan TextScanner::read_double(double& out) {
    skip_blanks();
    // Collected characters; pushed back in reverse order when the token is not a number.
    constexpr int cap = 128;
    int taken[cap];
    int count = 0;
    // Count goes on past cap although nothing more is stored, so that an overlong token can be
    // recognized after it has been read.
    auto take = [&](int c) {
        if (count < cap) taken[count] = c;
        ++count;
    };
    auto give_back_all = [&]() {
        for (int i = (count < cap ? count : cap) - 1; i >= 0; --i) unget(taken[i]);
        count = 0;
    };

    int c = get();
    if (c == EOF) return Scan::end;
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = (c == '-');
        take(c);
        c = get();
    }

    // inf, infinity, nan (any case), as the C library's conversion accepts them.
    if (lower(c) == 'i' || lower(c) == 'n') {
        const bool is_inf = lower(c) == 'i';
        const char* word = is_inf ? "infinity" : "nan";
        int matched = 0;
        int buffer[8];
        while (word[matched] != '\0' && lower(c) == word[matched]) {
            buffer[matched++] = c;
            c = get();
        }
        // Accept the longest complete spelling: "infinix" matches six letters, counts as "inf"
        // (3), and "inix" goes back to the stream. Fewer than three matching letters are no
        // number.
        int accepted = is_inf ? (matched == 8 ? 8 : (matched >= 3 ? 3 : 0)) : (matched == 3 ? 3 : 0);
        unget(c);
        for (int i = matched - 1; i >= accepted; --i) unget(buffer[i]);
        if (accepted == 0) {
            give_back_all();
            return Scan::invalid;
        }
        double v = is_inf ? __builtin_inf() : __builtin_nan("");
        out = negative ? -v : v;
        return Scan::ok;
    }

    int mantissa_digits = 0;
    while (is_digit(c)) {
        take(c);
        ++mantissa_digits;
        c = get();
    }
    if (c == '.') {
        take(c);
        c = get();
        while (is_digit(c)) {
            take(c);
            ++mantissa_digits;
            c = get();
        }
    }
    // Digits on either side of the point are enough, so ".5" and "3." pass while "-" and "." are
    // given back.
    if (mantissa_digits == 0) {
        unget(c);
        give_back_all();
        return Scan::invalid;
    }
    if (c == 'e' || c == 'E') {
        int e = c;
        int sign = 0;
        c = get();
        if (c == '+' || c == '-') {
            sign = c;
            c = get();
        }
        // The 'e' and its sign join the number only once a digit follows them; until then they are
        // held apart so they can be returned.
        if (is_digit(c)) {
            take(e);
            if (sign) take(sign);
            while (is_digit(c)) {
                take(c);
                c = get();
            }
        } else {
            // "1.5e" or "1.5e+" followed by something else: the number ends before the 'e'.
            unget(c);
            if (sign) unget(sign);
            // The common unget below then returns the 'e' last, which puts "e+x" back in its
            // reading order.
            c = e;
        }
    }
    unget(c);
    if (count >= cap) return Scan::invalid; // absurdly long token, consumed

    char text[cap + 1];
    int start = 0;
    for (int i = 0; i < count; ++i) text[i] = static_cast<char>(taken[i]);
    text[count] = '\0';
    if (text[0] == '+') start = 1; // from_chars does not take a leading '+'
    double value = 0.0;
    auto result = std::from_chars(text + start, text + count, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Overflow gives an infinity, underflow a zero, as the C conversion does.
        bool neg = text[0] == '-';
        // On a range error from_chars leaves value unset and does not tell which way it went, so
        // the exponent's sign decides: 1e999 becomes infinity, 1e-999 becomes 0, and a leading '-'
        // is applied to either.
        int exp_sign = 1;
        for (int i = 0; i < count; ++i) {
            if (text[i] == 'e' || text[i] == 'E') {
                exp_sign = (i + 1 < count && text[i + 1] == '-') ? -1 : 1;
                break;
            }
        }
        value = exp_sign > 0 ? __builtin_inf() : 0.0;
        if (neg) value = -value;
    } else if (result.ec != std::errc() || result.ptr != text + count) {
        return Scan::invalid;
    }
    out = value;
    return Scan::ok;
}

Scan TextScanner::read_integer(long long& out) {
    skip_blanks();
    int c = get();
    if (c == EOF) return Scan::end;
    int sign_char = 0;
    if (c == '+' || c == '-') {
        sign_char = c;
        c = get();
    }
    if (!is_digit(c)) {
        unget(c);
        if (sign_char) unget(sign_char);
        return Scan::invalid;
    }
    unsigned long long magnitude = 0;
    bool overflow = false;
    while (is_digit(c)) {
        unsigned d = static_cast<unsigned>(c - '0');
        // Tested before multiplying, since magnitude * 10 + d would wrap around unnoticed. After
        // an overflow the remaining digits are still consumed, so the next token does not start in
        // the middle of this number.
        if (magnitude > (ULLONG_MAX - d) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + d;
        c = get();
    }
    unget(c);
    // The same limit serves both signs, so negating v cannot overflow; the lowest result is
    // -LLONG_MAX.
    const unsigned long long limit = static_cast<unsigned long long>(LLONG_MAX);
    if (overflow || magnitude > limit) magnitude = limit;
    long long v = static_cast<long long>(magnitude);
    out = sign_char == '-' ? -v : v;
    return Scan::ok;
}

} // namespace textio
