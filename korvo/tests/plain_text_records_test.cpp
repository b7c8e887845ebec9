// The served texts read in memory against the token readers over a stream:
// for every text, the plain reader either gives the same rows to the bit or
// declines it, and then the served reading gives the token reader's rows or
// its error naming the file and line.
#include "korvo_error.h"
#include "plain_text_records.h"
#include "simulated_results.h"
#include "solver_server.h"
#include "volumetric_strain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// A stream over the text, as a served answer's text is read by the token readers.
struct MemoryFile {
    // Takes the text by value and moves it into text_, so the stream has bytes of its own to read
    // whatever the caller does with its string. The object owns the stream and must outlive all
    // reading from it; it is not meant to be copied, since two copies would close one stream
    // twice.
    explicit MemoryFile(std::string text) : text_(std::move(text)) {
        // fmemopen reads straight from text_'s buffer and makes no copy, so text_ must stay
        // unchanged until the stream is closed.
        file = fmemopen(text_.data(), text_.size(), "r");
    }
    ~MemoryFile() {
        if (file != nullptr) std::fclose(file);
    }
    std::string text_;
    std::FILE* file = nullptr;
};

// What one reading gave, in a form two readings can be compared by. On an error, rows stays 0 and
// results stays empty, so two failed readings agree on both.
struct Outcome {
    std::string error; // "" when read
    int rows = 0;
    std::vector<korvo::ResultRow> results;
};

// The reference reading: the token reader over a stream, on a state of its own so that nothing is
// carried over between cases.
Outcome stream_reading(const std::string& text) {
    auto s = std::make_unique<korvo::KorvoState>();
    // The strain column depends on the specimen's height, so every reading that is compared must
    // set the same h; a different one would change the derived columns though the text is the
    // same.
    s->h = 76.0;
    Outcome out;
    try {
        // A stream over zero bytes is refused by some C libraries, so an empty text is turned into
        // an error here, before fmemopen. The word "empty" only marks that an error is due and is
        // not compared with the served message.
        if (text.empty()) throw korvo::KorvoError("empty");
        MemoryFile memory(text);
        korvo::read_triax_table(*s, memory.file, "t.triax.txt");
    } catch (const korvo::KorvoError& error) {
        out.error = error.what();
        return out;
    }
    out.rows = s->maxResults;
    // The state's table is counted from 1 and its row 0 is not a result, so the copy starts one
    // row in: row g of the state becomes results[g - 1].
    out.results.assign(s->Results.begin() + 1, s->Results.begin() + 1 + s->maxResults);
    return out;
}

// The same table read by the path a solver server's answer takes. It fills only the parts of the
// answer set here, with the control text the same in every case, so that a difference from
// stream_reading can come only from the table.
Outcome served_reading(const std::string& table) {
    auto s = std::make_unique<korvo::KorvoState>();
    s->h = 76.0;
    korvo::ServedAnswer answer;
    answer.has_results = true;
    answer.table = table;
    answer.control = "Increment calculated.\n3\n";
    Outcome out;
    try {
        korvo::read_served_results(*s, answer, "t");
    } catch (const korvo::KorvoError& error) {
        out.error = error.what();
        return out;
    }
    out.rows = s->maxResults;
    out.results.assign(s->Results.begin() + 1, s->Results.begin() + 1 + s->maxResults);
    return out;
}

const std::string heads =
    "               dz         sig_r[1]         sig_z[1]        tau_rz[1]         sig_t[1]"
    "             u[1]\n";

// Every number the solver can write converts to the double that the C
// library's correctly rounded conversion gives, in "%E" with two- and
// three-digit exponents and with more digits than "%E" writes.
TEST(PlainNumber, EveryPrintedNumberIsTheCorrectlyRoundedDouble) {
    // The fixed seed gives the same numbers on every run with the same library, so a token that
    // fails once can be found again.
    std::mt19937_64 random(20261231);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> power(-40, 40);
    int checked = 0;
    for (int k = 0; k < 20000; ++k) {
        // The magnitude stays below 1E+41, far inside a double's range, so overflow cannot occur
        // here; numbers out of range are tried by the table of tokens below.
        const double x = mantissa(random) * std::pow(10.0, power(random));
        // The formats give 7, 16 and 17 significant digits and, with "%.3f", up to 41 digits
        // before the point or a bare "0.000" for tiny values. The longest such text is about 46
        // characters, so 64 are enough.
        for (const char* format : {"%E", "%.15E", "%.17g", "%.3f"}) {
            char text[64];
            std::snprintf(text, sizeof text, format, x);
            std::string token = text;
            // Only a capital E is looked for, so the exponents "%.17g" writes with a small e keep
            // their two digits and both widths are tested.
            const std::size_t e = token.find('E');
            // The solver's writer gives three exponent digits.
            if (e != std::string::npos && token.size() - e == 4) token.insert(e + 2, "0");
            double plain = 0.0;
            ASSERT_TRUE(korvo::plain_number(token, plain)) << token;
            // The expected value comes from the token and not from x, because most formats here
            // drop digits and the token no longer stands for exactly x.
            const double expected = std::strtod(token.c_str(), nullptr);
            // The bytes are compared because == takes -0.0 and 0.0 as equal, and a lost sign of
            // zero would pass unnoticed.
            ASSERT_EQ(std::memcmp(&plain, &expected, sizeof plain), 0) << token;
            ++checked;
        }
    }
    // 20000 numbers in 4 formats; the count shows that no format was skipped.
    EXPECT_EQ(checked, 80000);
    // plain is false also for tokens strtod itself accepts, such as "nan", "inf" and "0x1p3", and
    // for exponents that leave the range of a double on either side.
    struct Case {
        const char* token;
        bool plain;
    };
    for (const Case c :
         {Case{"-0.000000E+000", true}, Case{"+1.5", true}, Case{".5", true}, Case{"5.", true},
          Case{"12345678901234567890", true}, Case{"1E-400", false}, Case{"1E+400", false}, Case{"1e", false},
          Case{"1e+", false}, Case{".", false}, Case{"-", false}, Case{"", false}, Case{"nan", false},
          Case{"inf", false}, Case{"0x1p3", false}, Case{"1.5.2", false}}) {
        double plain = 0.0;
        EXPECT_EQ(korvo::plain_number(c.token, plain), c.plain) << c.token;
        if (c.plain) {
            const double expected = std::strtod(c.token, nullptr);
            EXPECT_EQ(std::memcmp(&plain, &expected, sizeof plain), 0) << c.token;
        }
    }
}

TEST(PlainTriaxText, ReadsWhatTheTokenReaderReadsOrLeavesTheTextToIt) {
    std::string long_table = heads;
    // The loop runs from 0 up to and including max_result_rows, which makes one row more than the
    // table holds.
    for (int g = 0; g <= korvo::max_result_rows; ++g) long_table += "0 -1 -2 0 -1 0\n";
    // plain says whether the plain reader must take the text. False does not by itself mean that
    // the text is wrong: the token reader decides that, and the served reading must then follow
    // it.
    struct Case {
        const char* what;
        std::string text;
        bool plain;
    };
    // A row holds dz and then five values for each stress point: 6 values for one point, 1 + 4 x 5
    // = 21 for four. The row with 7 fits no number of points and is declined. The column heads
    // stay those of one point even above the row of 21.
    const Case cases[] = {
        {"as the solver writes it",
         heads + "    0.000000E+000   -1.006000E+002   -1.015810E+002   -3.710129E-017   -1.006000E+002    "
                 "0.000000E+000\n   -7.600000E-004   -1.006000E+002   -2.046055E+002    3.758522E-016   "
                 "-1.006000E+002    1.250000E+001\n",
         true},
        // Rows of fields 17 characters wide, as the solver writes them, are
        // cut at the fields; a row that only looks so is read by its blanks.
        {"the solver's fields with CRLF",
         heads + "    0.000000E+000   -1.006000E+002   -1.015810E+002   -3.710129E-017   -1.006000E+002    "
                 "0.000000E+000\r\n",
         true},
        {"fields of 17 characters, one not in the solver's form",
         heads + "    0.000000E+000   -1.006000E+002           -101.5   -3.710129E-017   -1.006000E+002    "
                 "0.000000E+000\n",
         true},
        {"a value running into the next field",
         heads + "    0.000000E+000   -1.006000E+002-1.015810E+002000   -3.710129E-017   -1.006000E+002    "
                 "0.000000E+000\n",
         false},
        {"a field of blanks only",
         heads + "    0.000000E+000   -1.006000E+002                    -3.710129E-017   -1.006000E+002    "
                 "0.000000E+000\n",
         false},
        {"CRLF, two-digit exponents, tabs",
         heads +
             "0.0E+00\t-1.0E+02 -1.5E+02 0 -1.0E+02 0\r\n-7.6E-04 -1.0E+02\t-2.0E+02 0 -1.0E+02 1.0E+01\r\n",
         true},
        {"blank lines, signs, bare points, no last line end",
         heads + "\n  \n+0. -100 -.5e+2 +0 -100 0\n\n-7.6e-4 -100 -200 0 -100 5", true},
        {"four stress points",
         heads + "-7.6E-04" + std::string(4, ' ') +
             " -1E2 -2E2 0 -1E2 1E1 -1E2 -2E2 0 -1E2 1E1 -1E2 -2E2 0 -1E2 1E1 -1E2 -2E2 0 -1E2 1E1\n",
         true},
        {"only the column heads", heads, true},
        {"a non-number", heads + "0 -1 nan 0 -1 0\n", false},
        {"an infinity", heads + "0 -1 -inf 0 -1 0\n", false},
        {"beyond the largest double", heads + "0 -1 -1E+999 0 -1 0\n", false},
        {"an exponent without digits", heads + "0 -1 -1.5e 0 -1 0\n", false},
        {"a decimal comma", heads + "0 -1 -1,5 0 -1 0\n", false},
        {"a word", heads + "0 -1 -2 0 -1 0\nend of run\n", false},
        {"a record of the wrong length", heads + "0 -1 -2 0 -1 0 7\n", false},
        {"more rows than a table holds", long_table, false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh state for each case, so that rows left by an earlier text cannot pass for rows
        // of this one.
        auto s = std::make_unique<korvo::KorvoState>();
        s->h = 76.0;
        EXPECT_EQ(korvo::read_plain_triax_text(*s, c.text), c.plain);
        // Both other readings run for declined texts too, since the served reading must then end
        // as the token reader does, with rows or with an error.
        const Outcome expected = stream_reading(c.text);
        const Outcome served = served_reading(c.text);
        if (c.plain) {
            EXPECT_EQ(expected.error, "");
            EXPECT_EQ(s->maxResults, expected.rows);
            // The state counts rows from 1 and the copied results from 0, hence g against g - 1.
            // Whole rows are compared exactly, derived columns included.
            for (int g = 1; g <= expected.rows; ++g)
                EXPECT_EQ(s->Results[static_cast<std::size_t>(g)],
                          expected.results[static_cast<std::size_t>(g - 1)])
                    << "row " << g;
        }
        EXPECT_EQ(served.rows, expected.rows);
        EXPECT_EQ(served.results.size(), expected.results.size());
        // The sizes were only expected to be equal, which does not stop the test, so the loop is
        // bounded by both to stay inside each table.
        for (std::size_t g = 0; g < served.results.size() && g < expected.results.size(); ++g)
            for (std::size_t k = 0; k < served.results[g].size(); ++k) {
                // A non-number read as such on both paths.
                const double a = served.results[g][k], b = expected.results[g][k];
                // A NaN is unequal even to itself, so two of them in the same place are accepted
                // explicitly.
                EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << "row " << g + 1 << " column " << k;
            }
        // The whole message must match, file name and line included, although served_reading
        // passes only "t" and stream_reading the full "t.triax.txt". The empty text is left out
        // because its expected error was made up by stream_reading.
        if (!expected.error.empty() && !c.text.empty()) {
            EXPECT_EQ(served.error, expected.error);
        }
        if (c.text.empty()) {
            EXPECT_NE(served.error.find("empty in the server's answer"), std::string::npos);
        }
    }
}

TEST(PlainTriaxText, TheSolversRowIsTheTriaxialStateOfTheSpecimen) {
    // h = 76 mm: dz = -0.76 mm is 1 % axial strain; compression is negative.
    auto s = std::make_unique<korvo::KorvoState>();
    s->h = 76.0;
    // In the order of the heads: dz = -0.00076 m, sig_r = -100, sig_z = -250, tau_rz = 0, sig_t =
    // -100, u = -20. With the signs turned, s1 = 250, s3 = 100 and u = 20.
    ASSERT_TRUE(korvo::read_plain_triax_text(*s, heads + "-7.6E-04 -1.0E+02 -2.5E+02 0 -1.0E+02 -2.0E+01\n"));
    // Stops the test if no row was read, as the checks below would then look at a row that was not
    // filled.
    ASSERT_EQ(s->maxResults, 1);
    const auto& row = s->Results[1];
    EXPECT_DOUBLE_EQ(row[7], 1.0);           // e1 in %
    EXPECT_DOUBLE_EQ(row[8], 150.0);         // s1 - s3
    EXPECT_DOUBLE_EQ(row[9], 2.5);           // s1 / s3
    // Only this ratio takes the pore pressure off: (250 - 20) / (100 - 20) = 2.875, against 2.5
    // for the total stresses above.
    EXPECT_DOUBLE_EQ(row[10], 230.0 / 80.0); // (s1 - u) / (s3 - u), u = 20
}

using Displacements = std::vector<std::pair<double, double>>;

// A full monitor line: the increment, the u(act) pair the readers return, and further label and
// value pairs that must not disturb them. The displacements are passed as text so that a case can
// choose the exponent's width or put in "nan".
std::string monitor_line(int increment, const char* radial, const char* axial, const char* eol = "\n") {
    return "inc:     " + std::to_string(increment) + "  u(act).x: " + radial + "  u(act).y: " + axial +
           "  u(inc).x: 3.472008E-007  f(int).x: -2.515000E-001  f(act).y: -8.175000E-004" + eol;
}

TEST(PlainMonitorText, ReadsTheLastIncrementsAsTheTokenReaderOrLeavesTheTextToIt) {
    // rows is how many of the last increments are asked for, not how many lines the text holds.
    struct Case {
        const char* what;
        std::string text;
        int rows;
        bool plain;
    };
    const std::string three = monitor_line(1, "1.0E-007", "-2.0E-006") +
                              monitor_line(2, "2.0E-007", "-4.0E-006") +
                              monitor_line(3, "3.0E-007", "-6.0E-006");
    // Labels are not checked by name: "x:" and "y:" serve as well as "u(act).x:", and a line may
    // end after its sixth field. An increment must be a whole count, so "2a" is declined even
    // where the numbers after it are good.
    const Case cases[] = {
        {"the last two of three", three, 2, true},
        {"all three", three, 3, true},
        {"CRLF, two-digit exponents, blank lines",
         monitor_line(1, "1.0E-07", "-2.0E-06", "\r\n") + "\r\n" +
             monitor_line(2, "2.0E-07", "-4.0E-06", "\r\n"),
         2, true},
        {"the six fields alone", "inc: 1 x: 1.5E-003 y: -2E-3", 1, true},
        {"a served line: the increment and the u(act) pair",
         "inc:     1  u(act).x: 6.501848E-007  u(act).y: -2.614419E-006\n"
         "inc:     2  u(act).x: 1.300370E-006  u(act).y: -5.228838E-006\n",
         2, true},
        {"fewer increments than rows", three, 4, false},
        {"a non-number", three + monitor_line(4, "nan", "-8.0E-006"), 2, false},
        {"an increment that is not a count", monitor_line(1, "1.0E-007", "-2.0E-006") + "inc: 2a u: 1 u: 2\n",
         1, false},
        {"a line cut short", three + "inc: 4 u(act).x: 4.0E-007\n", 2, false},
        {"empty", "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Displacements plain;
        EXPECT_EQ(korvo::plain_last_monitor_displacements(c.text, c.rows, plain), c.plain);
        Displacements expected;
        std::string error;
        try {
            if (c.text.empty()) throw korvo::KorvoError("empty");
            MemoryFile memory(c.text);
            expected = korvo::last_monitor_displacements(memory.file, "t.2.TXT", c.rows);
        } catch (const korvo::KorvoError& e) {
            error = e.what();
        }
        if (c.plain) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(plain, expected);
        } else {
            // Stricter than for the result tables: every text declined here must also be an error
            // for the token reader.
            EXPECT_NE(error, "");
        }
    }
    Displacements last_two;
    ASSERT_TRUE(korvo::plain_last_monitor_displacements(three, 2, last_two));
    // Asking for two of three gives increments 2 and 3 in the order of the text, each as radial,
    // then axial. Exact equality holds because both the reader and the compiler round to the
    // nearest double.
    EXPECT_EQ(last_two, (Displacements{{2.0E-7, -4.0E-6}, {3.0E-7, -6.0E-6}}));
}

} // namespace
