// The GA parameter file and the environment file, read and written in process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "coding.h"
#include "environment_file.h"
#include "parameter_file.h"
#include "reproduction.h"
#include "test_support.h"

namespace {

using namespace dorn;
using dorn_test::GaSettings;
using dorn_test::ParameterFileText;

// Tests the parsing of the parameter text and the round trip of the environment text, both through
// temporary stdio streams. The parameter tests build a text from GaSettings, often with one line
// edited, and pass it to ReadParams, which returns the result and leaves the explanation in a
// Diagnostic. The environment tests turn the state made by FirstRun into text with Written, alter
// that text and read it into a new state. The new state must first receive the parameters and the
// Bits of each variable, which in these tests come from the state that wrote the text.
std::FILE* TextFile(const std::string& text) {
    std::FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    // Reading has to start at the first byte, and C requires a repositioning between writing to an
    // update stream and reading from it.
    std::rewind(f);
    return f;
}

// Runs the reader on a text and closes the stream before returning, so a caller handles only the
// result and the message. The name "t.GA" is what the tests below look for in the messages.
ParamsResult ReadParams(EngineState& s, const std::string& text, Diagnostic& why) {
    std::FILE* f = TextFile(text);
    const ParamsResult r = ReadGlobalParams(s, f, "t.GA", why);
    std::fclose(f);
    return r;
}

// Fields assigned next to each other here hold different values, so a reader that slipped by one
// place would fail at least one comparison.
TEST(ParameterFile, ReadsEveryFieldInOrder) {
    GaSettings g;
    g.variables = 2;
    g.min = -1.5;
    g.max = 2.5e1;
    g.bits = 9;
    g.random_bits = 3;
    g.pop_size = 12;
    g.coding = 1;
    g.radius_factor = 0.3;
    g.ga_counter_max = 77;
    g.remove_failed = 1;
    g.p_cross = 0.7;
    g.p_mutation = 0.02;
    g.f_multiple = 1.8;
    g.gen_gap = 0.4;
    g.selection = 3;
    g.nx_points = 4;
    g.strategy = 2;
    g.di_period = 6;
    g.telomer_length = 9;
    g.alpha_share = 1.5;
    g.sigma_share = 0.2;
    // The same values must come out with either line ending; the carriage return may not become
    // part of a value.
    for (const char* eol : {"\n", "\r\n"}) {
        auto s = dorn_test::NewState();
        Diagnostic why;
        ASSERT_EQ(ReadParams(*s, ParameterFileText(g, eol), why), ParamsResult::ok) << why.text;
        const Parameters& p = s->params;
        EXPECT_EQ(p.NVariabs, 2);
        // Variables count from 0, so with NVariabs 2 this is the last one: the values must reach
        // every variable and not just the first.
        EXPECT_DOUBLE_EQ(s->var[1].Min, -1.5);
        EXPECT_DOUBLE_EQ(s->var[1].Max, 25.0);
        EXPECT_EQ(s->var[1].Bits, 9);
        EXPECT_EQ(s->var[1].RandomBits, 3);
        EXPECT_EQ(p.PopSize, 12);
        EXPECT_EQ(p.Coding, 1);
        EXPECT_DOUBLE_EQ(p.RadiusFactor, 0.3);
        EXPECT_EQ(p.GACounterMax, 77);
        EXPECT_EQ(p.RemoveFailed, 1);
        EXPECT_DOUBLE_EQ(p.PCross, 0.7);
        EXPECT_DOUBLE_EQ(p.PMutation, 0.02);
        EXPECT_DOUBLE_EQ(p.FMultiple, 1.8);
        EXPECT_DOUBLE_EQ(p.GenGap, 0.4);
        EXPECT_EQ(p.Selection, 3);
        EXPECT_EQ(p.NXPoints, 4);
        EXPECT_EQ(p.Strategy, 2);
        EXPECT_EQ(p.DIperiod, 6);
        EXPECT_EQ(p.TelomerLength, 9);
        EXPECT_DOUBLE_EQ(p.AlphaShare, 1.5);
        EXPECT_DOUBLE_EQ(p.SigmaShare, 0.2);
    }
}

TEST(ParameterFile, SixteenBitValuesKeepTheirLowByte) {
    GaSettings g;
    g.ga_counter_max = 300; // 300 = 0x12C: stored as 0x2C = 44
    // The largest count the reader accepts: 65535 = 0xFFFF, whose low byte 0xFF is the 255
    // expected below.
    g.di_period = 65535;
    auto s = dorn_test::NewState();
    Diagnostic why;
    ASSERT_EQ(ReadParams(*s, ParameterFileText(g), why), ParamsResult::ok) << why.text;
    EXPECT_EQ(s->params.GACounterMax, 44);
    EXPECT_EQ(s->params.DIperiod, 255);
}

TEST(ParameterFile, LabelWithABlankShiftsTheValues) {
    GaSettings g;
    std::string text = ParameterFileText(g);
    text.replace(text.find("PopSize 10"), 10, "Pop Size 10"); // the engine reads "Size" as the value
    auto s = dorn_test::NewState();
    Diagnostic why;
    EXPECT_EQ(ReadParams(*s, text, why), ParamsResult::out_of_range); // PopSize left at 0
}

TEST(ParameterFile, OutOfRangeValuesAreRejectedWithTheirName) {
    // Each case gives a fragment the message must contain and the change that provokes it. The
    // limits are often crossed by little: 20 variables of 13 bits make 260 bits where 255 fit, and
    // 9 random bits exceed the 8 bits a variable has by default. Three crossover points are
    // refused on a chromosome of only 4 bits, although up to five are allowed on a longer one.
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(GaSettings&);
    } cases[] = {
        {"NVariabs", [](GaSettings& g) { g.variables = 31; }},
        {"NVariabs", [](GaSettings& g) { g.variables = 0; }},
        {"PopSize", [](GaSettings& g) { g.pop_size = 101; }},
        {"PopSize", [](GaSettings& g) { g.pop_size = 1; }},
        {"0 bits", [](GaSettings& g) { g.bits = 0; }},
        {"RandomBits", [](GaSettings& g) { g.random_bits = 9; }},
        {"more than 255", [](GaSettings& g) { g.variables = 20, g.bits = 13; }},
        {"NXPoints", [](GaSettings& g) { g.nx_points = 6; }},
        {"NXPoints", [](GaSettings& g) { g.variables = 1, g.bits = 4, g.random_bits = 1, g.nx_points = 3; }},
        {"TelomerLength", [](GaSettings& g) { g.telomer_length = 255; }},
        {"Selection", [](GaSettings& g) { g.selection = 0; }},
        {"Selection", [](GaSettings& g) { g.selection = 5; }},
        {"Strategy", [](GaSettings& g) { g.strategy = 5; }},
        // Read as numbers, but they would make every candidate NaN, or the count
        // of copied parents an undefined conversion, in a run reported as OK.
        {"Min nan", [](GaSettings& g) { g.min = std::nan(""); }},
        {"Max inf", [](GaSettings& g) { g.max = HUGE_VAL; }},
        {"RadiusFactor nan", [](GaSettings& g) { g.radius_factor = std::nan(""); }},
        {"RadiusFactor inf", [](GaSettings& g) { g.radius_factor = HUGE_VAL; }},
        {"GenGap nan", [](GaSettings& g) { g.gen_gap = std::nan(""); }},
        {"AlphaShare nan", [](GaSettings& g) { g.alpha_share = std::nan(""); }},
    };
    for (const Case& c : cases) {
        // Fresh settings for each case, so that no case inherits the change made by the one
        // before.
        GaSettings g;
        c.change(g);
        auto s = dorn_test::NewState();
        Diagnostic why;
        EXPECT_EQ(ReadParams(*s, ParameterFileText(g), why), ParamsResult::out_of_range) << c.what;
        EXPECT_NE(std::string(why.text).find(c.what), std::string::npos) << why.text;
        EXPECT_NE(std::string(why.text).find("t.GA"), std::string::npos) << why.text;
    }
    GaSettings edge; // the largest layout that fits: 255 bits, five points
    edge.variables = 17;
    edge.bits = 15;
    edge.nx_points = 5;
    // The upper edge of the accepted range: 254 passes here, while 255 is refused in the cases
    // above.
    edge.telomer_length = 254;
    auto s = dorn_test::NewState();
    Diagnostic why;
    EXPECT_EQ(ReadParams(*s, ParameterFileText(edge), why), ParamsResult::ok) << why.text;
}

// A value that is not a number of its kind, or a count beyond 16 bits, is
// refused with its line and the file's own label, instead of shifting the
// fields after it; a count whose kept low byte is out of range is named as
// written.
TEST(ParameterFile, MalformedValuesAreNamedWithTheirLineAndLabel) {
    // The expected fragments pin the wording as well as the verdict. PopSize 256 is a valid 16-bit
    // count, but 256 = 0x100 keeps only the low byte 0, so the message gives both the written and
    // the kept value; 101 fits in 8 bits and is reported simply as outside the range.
    struct Case {
        const char* line;        // as ParameterFileText writes it
        const char* replacement; // the user's line
        const char* expected;
    } cases[] = {
        {"PopSize 10", "PopSize 100000000", "line 21: PopSize 100000000 is not a count of 0..65535"},
        {"PopSize 10", "PopSize 256", "line 21: PopSize 256 is kept in 8 bits as 0, outside 2..100"},
        {"PopSize 10", "PopSize 101", "line 21: PopSize 101 is outside 2..100"},
        {"Max_2 10", "Max_2 abc", "line 11: Max_2: \"abc\" is not a number"},
        {"Max_2 10", "Max_2 1O", "Max_2: \"1O\" is not a number"},
        {"Min_1 0", "Min_1 12.5", "line 6: Min_1 12.5 is above Max_1 10: variable 1 has no range"},
        {"Bits_3 8", "Bits_3 -8", "line 16: Bits_3 -8 is not a count of 0..65535"},
        {"Bits_3 8", "Bits_3 8.5", "Bits_3: \"8.5\" is not a whole number"},
        {"GACounter 40", "GACounter 70000", "GACounter 70000 is not a count of 0..65535"},
        {"GACounter 40", "GACounter", "line 25: GACounter has no value (GenMax)"},
        {"SigmaShare 0.1", "SigmaShare", "the file ends before SigmaShare"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replacement);
        GaSettings g;
        std::string text = ParameterFileText(g);
        // The added line end makes the match cover the complete value: "PopSize 10" may not match
        // the start of "PopSize 100". Only the line's own characters are replaced afterwards, so
        // the line end stays and the line numbers in the messages still hold.
        const std::size_t at = text.find(std::string(c.line) + "\n");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::strlen(c.line), c.replacement);
        // Cuts the label off together with everything after it, so the message speaks of the end
        // of the file. In the GACounter case the label stays without a value, and that line is
        // named instead.
        if (std::string(c.replacement) == "SigmaShare") text.resize(at); // the file ends at the label
        auto s = dorn_test::NewState();
        Diagnostic why;
        EXPECT_EQ(ReadParams(*s, text, why), ParamsResult::out_of_range);
        // rfind with position 0 can match only at the start, so this requires the message to begin
        // with the file name.
        EXPECT_EQ(std::string(why.text).rfind("t.GA: ", 0), 0u) << why.text;
        EXPECT_NE(std::string(why.text).find(c.expected), std::string::npos) << why.text;
    }
    GaSettings fixed; // Min equal to Max: a value held fixed, not an empty range
    fixed.min = fixed.max = 4.0;
    auto s = dorn_test::NewState();
    Diagnostic why;
    EXPECT_EQ(ReadParams(*s, ParameterFileText(fixed, "\r\n"), why), ParamsResult::ok) << why.text;
}

// A state after one "first" run: random population and placed windows.
std::unique_ptr<EngineState> FirstRun() {
    GaSettings g;
    // Four variables of 6 bits give the chromosome of 24 bits and the start positions 0, 6, 12 and
    // 18 that the tests below rely on.
    g.variables = 4;
    g.bits = 6;
    g.pop_size = 8;
    auto s = dorn_test::NewState();
    Diagnostic why;
    EXPECT_EQ(ReadParams(*s, ParameterFileText(g), why), ParamsResult::ok);
    // A fixed key, set before anything is drawn, keeps the random population the same from one
    // execution to the next.
    s->seed_key[0] = 99;
    InitRun(*s);
    InitPopulation(*s);
    // Decoding comes after InitPopulation because it needs both the genotypes and the placed
    // windows.
    DecodeAll(*s);
    for (int i = 0; i < 8; ++i) {
        // Values with more than six decimals, so that writing them has to round: individual 3 gets
        // 0.493827156 and is written as 0.493827. Parents, crossover points and status depend on
        // the index, so a mix-up between individuals shows.
        s->pop[i].Objective = 0.123456789 * (i + 1);
        s->pop[i].Fitness = 1.0 / 3.0 + i;
        s->pop[i].Status = static_cast<u8>(i);
        s->pop[i].Parents[0] = static_cast<u8>(7 - i);
        s->pop[i].XPoints[2] = static_cast<u8>(i);
        s->Active[i] = static_cast<u8>(i);
    }
    // Must agree with the entries of Active filled above: all eight individuals are listed as
    // candidates, in index order.
    s->ActiveCount = 8;
    s->BestObjective = 2.0 / 3.0;
    return s;
}

std::string Written(const EngineState& s) {
    std::FILE* f = std::tmpfile();
    WriteEnvironment(s, f);
    std::rewind(f);
    std::string text;
    char buffer[4096];
    // Appends exactly the number of bytes read, since the buffer has no terminating zero; a read
    // of 0 bytes ends the loop.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    return text;
}

TEST(EnvironmentFile, LayoutOfTheFirstLines) {
    auto s = FirstRun();
    const std::string text = Written(*s);
    // Each entry is only the beginning of its line. Where it stops after the label, as in
    // "XLmin(0) ", the value is left unchecked. With the bounds 0 and 10 and a radius of 2.5, the
    // limits lie one radius inside each bound, at 2.5 and 7.5. The last entry proves that the
    // block of variable 0 is seven lines long.
    const char* expected[] = {"IterGA 1",
                              "ActualPopSize 8",
                              "LChrom 24",
                              "HCcounter 1",
                              "DImpact 1",
                              "DIauto 1",
                              "BestObjective 0.666667",
                              "StartPos(0) 0",
                              "XLmin(0) ",
                              "XLmax(0) ",
                              "LimitMin(0) 2.500000",
                              "LimitMax(0) 7.500000",
                              "Center(0) ",
                              "Radius(0) 2.500000",
                              "StartPos(1) 6"};
    std::size_t at = 0;
    for (const char* line : expected) {
        const std::size_t end = text.find('\n', at);
        EXPECT_EQ(text.substr(at, std::string(line).size()), line);
        at = end + 1;
    }
    EXPECT_NE(
        text.find("Parents(3) 4 0\nXPoints(3) 0 0 3 0 0 \nObjective(3) 0.493827\nFitness(3) 3.333333\n"),
        std::string::npos);
    // The last variable of the last individual: the individual's index comes first, then the
    // variable's.
    EXPECT_NE(text.find("Phenotype(7)(3) "), std::string::npos);
    EXPECT_NE(text.find("\nActive 8 \n0\n1\n"), std::string::npos);
    // The candidate list ends the file, with individual 7 as its last entry and nothing after its
    // line end.
    EXPECT_EQ(text.substr(text.size() - 2), "7\n");
}

TEST(EnvironmentFile, RoundedStateSurvivesAGeneration) {
    auto s = FirstRun();
    const std::string first = Written(*s);
    for (const char* eol : {"\n", "\r\n"}) {
        std::string text = first;
        if (std::string(eol) == "\r\n") {
            // After the replacement the line feed stands at at + 1, so the search goes on from at
            // + 2; starting earlier would find the same line feed again and never finish.
            for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) {
                text.replace(at, 1, "\r\n");
            }
        }
        auto back = dorn_test::NewState();
        back->params = s->params;
        for (int i = 0; i < 4; ++i) back->var[i].Bits = s->var[i].Bits;
        Diagnostic why;
        std::FILE* f = TextFile(text);
        ASSERT_EQ(ReadEnvironmentFrom(*back, f, "t.DORN", why), EnvironmentResult::ok) << why.text;
        std::fclose(f);
        // The state read back holds the rounded figure and no longer 2/3; the digits beyond the
        // sixth decimal are lost on the first writing.
        EXPECT_DOUBLE_EQ(back->BestObjective, 0.666667);
        EXPECT_DOUBLE_EQ(back->pop[2].Objective, 0.370370);
        EXPECT_EQ(back->pop[5].Parents[0], 2);
        for (int k = 0; k < 24; ++k) EXPECT_EQ(back->pop[6].genotype[k], s->pop[6].genotype[k]);
        // Rounding happens only once: a value already cut to six decimals prints the same again.
        // The text read with "\r\n" is also compared with the "\n" original, so the line ending of
        // the input is not carried over.
        EXPECT_EQ(Written(*back), first); // what was read is written back byte for byte
    }
}

TEST(EnvironmentFile, CountsBeyondTheTablesAreRejected) {
    auto s = FirstRun();
    const std::string good = Written(*s);
    // Each replacement contradicts the run of FirstRun: 150 individuals exceed the limit of 100,
    // 30 bits differ from 4 x 6 = 24, candidate 200 is not among the 8 individuals, and a 6-bit
    // variable starting at 252 would end at 258, beyond 255 bits. The Active case includes the
    // count line in its search text so that exactly the first candidate is changed.
    struct Case {
        const char* from;
        const char* to;
        const char* what;
    } cases[] = {
        {"ActualPopSize 8", "ActualPopSize 150", "ActualPopSize"},
        {"LChrom 24", "LChrom 30", "LChrom"},
        {"Active 8 \n0\n", "Active 8 \n200\n", "candidate 0"},
        {"StartPos(3) 18", "StartPos(3) 252", "StartPos(3)"},
    };
    for (const Case& c : cases) {
        std::string text = good;
        ASSERT_NE(text.find(c.from), std::string::npos) << c.from;
        text.replace(text.find(c.from), std::string(c.from).size(), c.to);
        auto back = dorn_test::NewState();
        back->params = s->params;
        for (int i = 0; i < 4; ++i) back->var[i].Bits = s->var[i].Bits;
        Diagnostic why;
        std::FILE* f = TextFile(text);
        EXPECT_EQ(ReadEnvironmentFrom(*back, f, "t.DORN", why), EnvironmentResult::damaged) << c.to;
        std::fclose(f);
        EXPECT_NE(std::string(why.text).find(c.what), std::string::npos) << why.text;
    }
}

// "nan" and "inf" read as numbers; in a window they would decode every
// candidate of the variable into NaN or infinity in a run reported as OK.
TEST(EnvironmentFile, WindowValuesThatAreNotFiniteAreRejected) {
    auto s = FirstRun();
    const std::string good = Written(*s);
    struct Case {
        const char* label;
        const char* value;
        const char* what;
    } cases[] = {
        {"XLmin(1)", "nan", "variable 1"},     {"XLmax(2)", "inf", "variable 2"},
        {"LimitMin(0)", "-inf", "variable 0"}, {"LimitMax(3)", "nan", "variable 3"},
        {"Center(1)", "nan", "variable 1"},    {"Radius(2)", "inf", "variable 2"},
    };
    for (const Case& c : cases) {
        std::string text = good;
        // The leading line feed ties the label to the start of a line; the position found is that
        // of the line feed, not of the label.
        const std::size_t at = text.find(std::string("\n") + c.label + " ");
        ASSERT_NE(at, std::string::npos) << c.label;
        // Skips the line feed, the label and the blank after it, and so reaches the first
        // character of the value.
        const std::size_t value_at = at + 1 + std::string(c.label).size() + 1;
        // Replaces everything up to the line end, because the length of the written number is not
        // known in advance.
        text.replace(value_at, text.find('\n', value_at) - value_at, c.value);
        auto back = dorn_test::NewState();
        back->params = s->params;
        for (int i = 0; i < 4; ++i) back->var[i].Bits = s->var[i].Bits;
        Diagnostic why;
        std::FILE* f = TextFile(text);
        EXPECT_EQ(ReadEnvironmentFrom(*back, f, "t.DORN", why), EnvironmentResult::damaged) << c.label;
        std::fclose(f);
        EXPECT_NE(std::string(why.text).find(c.what), std::string::npos) << why.text;
        EXPECT_NE(std::string(why.text).find("t.DORN"), std::string::npos) << why.text;
    }
}

} // namespace
