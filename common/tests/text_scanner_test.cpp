/*
 * Checks the token scanner on in-memory texts: the accepted spellings of reals and integers, words
 * and lines cut to a buffer, and the position left behind by a call. Each test opens its text
 * through MemFile and hands the stream to a TextScanner, whose calls consume it in order, so an
 * expectation depends on what the earlier calls left unread. A refused token must still be there
 * for the next call, and its target must keep its earlier value.
 */
#include "text_scanner.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

using textio::Scan;
using textio::TextScanner;

namespace {

// A stream over a copy of the text, closed when the holder goes away.
struct MemFile {
    // The stream reads the bytes of data in place, so data must stay unchanged and alive while the
    // file is open. The destructor body closes the file before the members are destroyed. A copied
    // holder would close the same stream twice.
    explicit MemFile(const std::string& text) : data(text) { file = fmemopen(data.data(), data.size(), "r"); }
    ~MemFile() {
        if (file) std::fclose(file);
    }
    std::string data;
    std::FILE* file = nullptr;
};

} // namespace

TEST(TextScanner, ReadsRealsWithTwoOrThreeExponentDigits) {
    MemFile f("1.234560E+002 1.23456E+02 -5e-3 +7 .5 3.");
    TextScanner s(f.file);
    double v = 0;
    for (double expected : {123.456, 123.456, -0.005, 7.0, 0.5, 3.0}) {
        ASSERT_EQ(s.read_double(v), Scan::ok);
        EXPECT_DOUBLE_EQ(v, expected);
    }
    EXPECT_EQ(s.read_double(v), Scan::end);
}

TEST(TextScanner, CrlfLinesReadLikeLf) {
    MemFile lf("FT09\nlabel one\n1 2.5\n");
    MemFile crlf("FT09\r\nlabel one\r\n1 2.5\r\n");
    for (auto* f : {&lf, &crlf}) {
        TextScanner s(f->file);
        char line[16];
        ASSERT_TRUE(s.read_line(line, sizeof line));
        EXPECT_STREQ(line, "FT09");
        EXPECT_EQ(s.skip_word(), Scan::ok);
        EXPECT_EQ(s.skip_word(), Scan::ok);
        long long n = 0;
        double x = 0;
        EXPECT_EQ(s.read_integer(n), Scan::ok);
        EXPECT_EQ(s.read_double(x), Scan::ok);
        EXPECT_EQ(n, 1);
        EXPECT_DOUBLE_EQ(x, 2.5);
        // The last line end is skipped as a blank before the end is reported, which is why
        // at_end() holds afterwards.
        EXPECT_EQ(s.skip_word(), Scan::end);
        EXPECT_TRUE(s.at_end());
    }
}

// A line's optional trailing values: read while the line has a token left,
// past blanks and a CR, without taking the next line's first number.
TEST(TextScanner, AtLineEndStopsBeforeTheNextLine) {
    MemFile lf("1 2 \t \n3\n");
    MemFile crlf("1 2 \t \r\n3\r\n");
    // Without a line end the end of the file must stop the loop just as '\n' does.
    MemFile last("1 2");
    for (auto* f : {&lf, &crlf, &last}) {
        TextScanner s(f->file);
        double x = 0;
        int count = 0;
        do {
            EXPECT_EQ(s.read_double(x), Scan::ok);
            ++count;
        } while (!s.at_line_end());
        EXPECT_EQ(count, 2);
        EXPECT_DOUBLE_EQ(x, 2.0);
        EXPECT_EQ(s.line(), 1) << "the line end itself is not consumed";
        if (f == &last) {
            EXPECT_TRUE(s.at_end());
        } else {
            EXPECT_EQ(s.read_double(x), Scan::ok);
            EXPECT_DOUBLE_EQ(x, 3.0);
        }
    }
}

TEST(TextScanner, UnreadableNumberLeavesTargetAndStreamUntouched) {
    MemFile f("abc 4");
    TextScanner s(f.file);
    double v = 9.0;
    long long n = 9;
    EXPECT_EQ(s.read_double(v), Scan::invalid);
    EXPECT_EQ(s.read_integer(n), Scan::invalid);
    EXPECT_EQ(v, 9.0);
    EXPECT_EQ(n, 9);
    EXPECT_EQ(s.skip_word(), Scan::ok); // the bad token is still there to be skipped
    EXPECT_EQ(s.read_integer(n), Scan::ok);
    EXPECT_EQ(n, 4);
}

TEST(TextScanner, NumberGluedToText) {
    // Label characters consumed by count, numbers stop at the first character that cannot continue them.
    MemFile f("h=76.0 r=19.0 rest\n1.5e+x 2E5");
    TextScanner s(f.file);
    double h = 0, r = 0, a = 0, b = 0;
    ASSERT_TRUE(s.skip_chars(2));
    ASSERT_EQ(s.read_double(h), Scan::ok);
    // The three characters are " r=": the blank that ended 76.0 was put back and has to be
    // counted.
    ASSERT_TRUE(s.skip_chars(3));
    ASSERT_EQ(s.read_double(r), Scan::ok);
    EXPECT_DOUBLE_EQ(h, 76.0);
    EXPECT_DOUBLE_EQ(r, 19.0);
    s.skip_line();
    EXPECT_EQ(s.line(), 2);
    ASSERT_EQ(s.read_double(a), Scan::ok); // "1.5" then "e+x" stays
    EXPECT_DOUBLE_EQ(a, 1.5);
    EXPECT_EQ(s.skip_word(), Scan::ok);
    ASSERT_EQ(s.read_double(b), Scan::ok);
    EXPECT_DOUBLE_EQ(b, 2e5);
}

TEST(TextScanner, EndOfFileInsideARecord) {
    MemFile f("1 2\n3");
    TextScanner s(f.file);
    // The last two elements start at -1 so that a write by a read past the end would show. The
    // loop goes on after the first end on purpose: asking again must give the same answer.
    double v[5] = {0, 0, 0, -1, -1};
    int got = 0;
    for (double& x : v) {
        if (s.read_double(x) == Scan::ok) ++got;
    }
    EXPECT_EQ(got, 3);
    EXPECT_EQ(v[3], -1); // untouched
    EXPECT_EQ(s.read_double(v[4]), Scan::end);
}

TEST(TextScanner, IntegersSaturateAndKeepSign) {
    MemFile f("300 -1 99999999999999999999999 +12");
    TextScanner s(f.file);
    long long n = 0;
    ASSERT_EQ(s.read_integer(n), Scan::ok);
    // 300 = 256 + 44, so the low byte is 44; the scanner itself returns the full 300 and leaves
    // narrowing to the caller.
    EXPECT_EQ(static_cast<unsigned char>(n), 44); // 8-bit storage of a 16-bit read
    ASSERT_EQ(s.read_integer(n), Scan::ok);
    EXPECT_EQ(n, -1);
    ASSERT_EQ(s.read_integer(n), Scan::ok);
    EXPECT_EQ(n, LLONG_MAX);
    ASSERT_EQ(s.read_integer(n), Scan::ok);
    EXPECT_EQ(n, 12);
}

TEST(TextScanner, SpecialValuesAndOverflow) {
    MemFile f("nan -inf Infinity 1e999 -1e999 1e-999 nax");
    TextScanner s(f.file);
    double v = 0;
    ASSERT_EQ(s.read_double(v), Scan::ok);
    EXPECT_TRUE(std::isnan(v));
    ASSERT_EQ(s.read_double(v), Scan::ok);
    EXPECT_TRUE(std::isinf(v) && v < 0);
    ASSERT_EQ(s.read_double(v), Scan::ok);
    EXPECT_TRUE(std::isinf(v) && v > 0);
    ASSERT_EQ(s.read_double(v), Scan::ok);
    EXPECT_TRUE(std::isinf(v) && v > 0);
    ASSERT_EQ(s.read_double(v), Scan::ok);
    EXPECT_TRUE(std::isinf(v) && v < 0);
    ASSERT_EQ(s.read_double(v), Scan::ok);
    EXPECT_EQ(v, 0.0);
    // "nax" matches two letters of "nan" before it fails. The target is set to 5 first, so that a
    // partly matched word that stored something would be noticed.
    v = 5;
    EXPECT_EQ(s.read_double(v), Scan::invalid);
    EXPECT_EQ(v, 5);
}

TEST(TextScanner, LongLinesAreTruncatedButConsumed) {
    MemFile f(std::string(300, 'x') + "\r\nnext\n");
    TextScanner s(f.file);
    char line[256];
    ASSERT_TRUE(s.read_line(line, sizeof line));
    // A buffer of 256 holds 255 characters and the terminator. The other 45 and the CR LF are
    // consumed too, or the next call would return the rest of the x's instead of "next".
    EXPECT_EQ(std::strlen(line), 255u);
    ASSERT_TRUE(s.read_line(line, sizeof line));
    EXPECT_STREQ(line, "next");
    EXPECT_FALSE(s.read_line(line, sizeof line));
}

// A word is a run of non-blank characters: CR ends it as a blank does, a
// long one is cut to the buffer but consumed whole and its full length told.
TEST(TextScanner, WordsAreReadWholeWithTheirLength) {
    MemFile f("  PopSize\t100000000\r\nE_max abc\r\nlongwordlongword next");
    TextScanner s(f.file);
    char word[8];
    EXPECT_EQ(s.read_word(word, sizeof word), 7u);
    EXPECT_STREQ(word, "PopSize");
    EXPECT_EQ(s.read_word(word, sizeof word), 9u); // cut to 7 characters
    EXPECT_STREQ(word, "1000000");
    // Only the CR has been met and put back; the '\n' is consumed as a blank by the next
    // read_word, and then line() becomes 2.
    EXPECT_EQ(s.line(), 1);
    EXPECT_EQ(s.read_word(word, sizeof word), 5u);
    EXPECT_STREQ(word, "E_max");
    EXPECT_EQ(s.line(), 2);
    EXPECT_EQ(s.read_word(word, sizeof word), 3u);
    EXPECT_STREQ(word, "abc");
    EXPECT_EQ(s.read_word(word, sizeof word), 16u);
    // The 9 characters that did not fit must not come back as a word of their own, so the next
    // word is "next".
    EXPECT_EQ(s.read_word(word, sizeof word), 4u);
    EXPECT_STREQ(word, "next");
    EXPECT_EQ(s.read_word(word, sizeof word), 0u);
    EXPECT_STREQ(word, "");
}
