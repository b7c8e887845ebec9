// Candidate list, phenotype file and objective file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "candidates.h"
#include "test_support.h"

namespace {

using namespace dorn;

// PopSize individuals with distinct 8-gene genotypes, all unassigned.
std::unique_ptr<EngineState> Population(int pop_size) {
    auto s = dorn_test::NewState();
    s->params.PopSize = static_cast<u8>(pop_size);
    s->params.NVariabs = 1;
    s->LChrom = 8;
    for (int i = 0; i < pop_size; ++i) {
        // Gene k is bit k of i, least significant first, so 5 becomes 1 0 1 0 0 0 0 0. Eight genes
        // keep up to 256 individuals distinct, and a test creates a duplicate by copying genes.
        for (int k = 0; k < 8; ++k) s->pop[i].genotype[k] = static_cast<u8>((i >> k) & 1);
        // PopSize is one past the last index, so no individual is yet tied to a listed candidate.
        s->pop[i].Status = static_cast<u8>(pop_size);
        s->pop[i].phenotype[0] = i;
    }
    return s;
}

// The rewind is required between writing and reading the same stream. The caller closes the file,
// which also deletes it.
std::FILE* TextFile(const std::string& text) {
    std::FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    return f;
}

// After PrepareCalcList, Status holds the index of the individual whose evaluation is used: its
// own for a listed one, the earlier twin's for a duplicate. Individual 7 therefore points to 3 and
// is left out of Active.
TEST(CandidateList, DuplicateListedOnceAndGetsItsObjectiveBack) {
    auto s = Population(10);
    for (int k = 0; k < 8; ++k) s->pop[7].genotype[k] = s->pop[3].genotype[k];
    s->pop[7].genotype[100] = 1; // beyond LChrom: not part of the chromosome
    ASSERT_TRUE(PrepareCalcList(*s));
    ASSERT_EQ(s->ActiveCount, 9);
    const int expected[] = {0, 1, 2, 3, 4, 5, 6, 8, 9};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(s->Active[k], expected[k]);
    EXPECT_EQ(s->pop[7].Status, 3);
    EXPECT_EQ(s->pop[3].Status, 3);

    // The coordinator answers in list order, 23-character "%E" fields, CRLF line ends.
    std::string answers;
    // Answer k is (k + 1) / 10. From place 7 on, the list runs one ahead of the place, so the
    // eighth answer, 0.8, belongs to individual 8 and not to 7.
    for (int k = 0; k < 9; ++k) answers += "  " + std::to_string(k + 1) + ".00000000000000E-001\r\n";
    std::FILE* f = TextFile(answers);
    ReadObjectives(*s, f);
    std::fclose(f);
    // The copy follows the reading because individual 7 has no line of its own and takes the 0.4
    // that individual 3 has just received.
    CopyDuplicateObjectives(*s);
    EXPECT_DOUBLE_EQ(s->pop[3].Objective, 0.4);
    EXPECT_DOUBLE_EQ(s->pop[7].Objective, 0.4);
    EXPECT_DOUBLE_EQ(s->pop[8].Objective, 0.8);
    EXPECT_DOUBLE_EQ(s->pop[9].Objective, 0.9);
}

// Comparison is with the whole population, not just with neighbours in pairs: all five point to
// individual 0, the first of them.
TEST(CandidateList, IdenticalPopulationIsOneCandidate) {
    auto s = Population(5);
    for (int i = 1; i < 5; ++i) {
        for (int k = 0; k < 8; ++k) s->pop[i].genotype[k] = s->pop[0].genotype[k];
    }
    ASSERT_TRUE(PrepareCalcList(*s));
    EXPECT_EQ(s->ActiveCount, 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s->pop[i].Status, 0);
}

TEST(ObjectiveFile, ExtraLinesIgnoredAndShortFileKeepsOldValues) {
    struct Case {
        const char* text;
        double expected[3];
    } cases[] = {
        {"1.5\n2.5\n3.5\n4.5\n5.5\n", {1.5, 2.5, 3.5}},
        {"1.5\n2.5\n", {1.5, 2.5, -7.0}},
        {"1.5\nfailed\n3.5\n", {1.5, -7.0, -7.0}}, // as with "%lf": nothing after an unreadable token
        {"  1.5E+00\r\n2.5e-002\r\n3\r\n", {1.5, 0.025, 3.0}},
    };
    for (const Case& c : cases) {
        auto s = Population(3);
        ASSERT_TRUE(PrepareCalcList(*s));
        // The value -7.0 occurs in none of the texts, so finding it afterwards proves that the
        // reader left that objective untouched.
        for (int i = 0; i < 3; ++i) s->pop[i].Objective = -7.0;
        std::FILE* f = TextFile(c.text);
        ReadObjectives(*s, f);
        std::fclose(f);
        for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(s->pop[i].Objective, c.expected[i]) << c.text;
    }
}

TEST(ObjectiveFile, NonFiniteObjectivesAreNamedWithTheirLine) {
    auto s = Population(4);
    ASSERT_TRUE(PrepareCalcList(*s));
    // Line 2 is blank, so the candidates' values sit on lines 1, 3, 4 and 5;
    // 1e400 overflows to infinity as the C conversion reads it.
    std::FILE* f = TextFile("0.5\n\ninf\r\n  1e400\nnan\n");
    ReadObjectives(*s, f);
    std::fclose(f);
    const int lines[] = {1, 3, 4, 5};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(s->objective_line[k], lines[k]) << k;

    std::FILE* err = std::tmpfile();
    // The return value is the number of bad objectives: inf, the overflowed 1e400 and nan, but not
    // the 0.5.
    EXPECT_EQ(ReportNonFiniteObjectives(*s, "t.DAT", err), 3);
    std::rewind(err);
    char text[1024] = {};
    text[std::fread(text, 1, sizeof text - 1, err)] = '\0';
    std::fclose(err);
    const std::string report = text;
    for (const char* line : {"t.DAT: line 3: ", "t.DAT: line 4: ", "t.DAT: line 5: "})
        EXPECT_NE(report.find(line), std::string::npos) << report;
    EXPECT_EQ(report.find("line 1:"), std::string::npos) << report;
}

TEST(PhenotypeFile, CountThenOneLinePerCandidate) {
    auto s = Population(3);
    s->params.NVariabs = 2;
    s->pop[0].phenotype[1] = 2.5;
    s->pop[1].phenotype[1] = -0.1234567;
    // Individual 2 becomes a duplicate of 0, so the count is 2 although PopSize is 3. The expected
    // text also fixes six decimals, which turn -0.1234567 into -0.123457, and a blank after the
    // last value of a line.
    for (int k = 0; k < 8; ++k) s->pop[2].genotype[k] = s->pop[0].genotype[k];
    ASSERT_TRUE(PrepareCalcList(*s));
    std::FILE* f = std::tmpfile();
    ASSERT_TRUE(WritePhenots(*s, f));
    std::rewind(f);
    char text[256] = {};
    text[std::fread(text, 1, sizeof text - 1, f)] = '\0';
    std::fclose(f);
    EXPECT_STREQ(text, "Phenotypes 2\n0.000000 2.500000 \n1.000000 -0.123457 \n");
}

} // namespace
