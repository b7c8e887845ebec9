/*
 * Checks the readers and writers of the text files exchanged with the engine: settings,
 * phenotypes, objectives, status, environment and best records. The tests write small files into a
 * temporary folder, call one function on them and look at the state it filled, the value it
 * returned or the text of the KorvoError it threw. Much of the format depends on position, so line
 * numbers, column widths and array offsets are checked along with the values. The variable count
 * in the state must be set before phenotypes are read, because it gives the length of a row.
 */
#include "engine_files.h"
#include "korvo_error.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using korvo_test::read_file;
using korvo_test::TempDir;
using korvo_test::write_file;

// A parameter file laid out as the engine reads it, with `variables`
// variables and the generation count on line 4N + 13.
std::string ga_file(int variables, int generations, const std::string& generation_label = "GenMax    ") {
    std::string t = "Triaxial drained identification\nGA-settings\nVariables\n---------\n";
    t += "NVariabs  " + std::to_string(variables) + "\n";
    for (int i = 0; i < variables; ++i) t += "v_min 1.0\nv_max 2.0\nv_bits 8\nv_rbits 2\n";
    t += "Population\n----------\nsettings\nPopSize 20\nCoding 1\nRadiusFactor 0.5\nReserved 0\n";
    // The default label is padded to ten characters and a blank follows it, so the number starts
    // in column 12.
    t += generation_label + " " + std::to_string(generations) + "\nRemoveFailed 1\n";
    return t;
}

// A new folder and a new state for each test, as the test framework builds the fixture again every
// time; no counts or files carry over.
class EngineFiles : public ::testing::Test {
  protected:
    TempDir dir;
    std::unique_ptr<korvo::KorvoState> state = std::make_unique<korvo::KorvoState>();
};

TEST_F(EngineFiles, GenerationCountIsReadFromLine85) {
    const std::string text = ga_file(18, 7);
    write_file(dir / "p.GA", text);
    korvo::read_ga_settings(*state, dir / "p.GA");
    EXPECT_EQ(state->NVariabs, 18);
    EXPECT_EQ(state->GACounterMax, 7);
    // With 18 variables the count sits on line 4 x 18 + 13 = 85.
    std::istringstream lines(text);
    std::string line;
    for (int i = 0; i < 85; ++i) std::getline(lines, line);
    EXPECT_EQ(line, "GenMax     7");
}

TEST_F(EngineFiles, LabelFieldIsTenCharacters) {
    write_file(dir / "p.GA", ga_file(18, 9, "Generation"));
    korvo::read_ga_settings(*state, dir / "p.GA");
    EXPECT_EQ(state->GACounterMax, 9);
    // One character more pushes the X out of the ten-character label and into the field where the
    // number is expected.
    write_file(dir / "p.GA", ga_file(18, 9, "GenerationX"));
    try {
        korvo::read_ga_settings(*state, dir / "p.GA");
        ADD_FAILURE() << "an 11-character label was accepted";
    } catch (const korvo::KorvoError& e) {
        EXPECT_NE(std::string(e.what()).find("line 85"), std::string::npos) << e.what();
    }
}

TEST_F(EngineFiles, VariableCountOutsideTheMaterialLineIsRefusedWithTheCount) {
    // 17 variables would leave psir at 0 in every trial input; past 30 there
    // is no column on the material line.
    for (int variables : {0, 1, 17, 31, 32}) {
        // 17 and 31 lie directly outside the accepted range of 18 to 30, so a limit that is off by
        // one shows up here.
        write_file(dir / "p.GA", ga_file(variables, 3));
        try {
            korvo::read_ga_settings(*state, dir / "p.GA");
            ADD_FAILURE() << variables << " variables were accepted";
        } catch (const korvo::KorvoError& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find("p.GA: line 5: Incorrect number of variables! The file has " +
                                std::to_string(variables) + ";"),
                      std::string::npos)
                << text;
            EXPECT_NE(text.find("takes 18 to 30 (rho E nu"), std::string::npos) << text;
            EXPECT_NE(text.find("psir m p_ref e0 e_max e_min Q R a_phi a_psi E_oed K0nc p_p0)"), std::string::npos) << text;
        }
    }
}

TEST_F(EngineFiles, OptionalLawsAddVariablesAfterTheEighteen) {
    // 19: the stiffness exponent m; 20: with p_ref; 27: the state law too.
    // The generation count moves down four lines per variable.
    for (int variables : {19, 20, 27}) {
        write_file(dir / "p.GA", ga_file(variables, 9));
        korvo::read_ga_settings(*state, dir / "p.GA");
        EXPECT_EQ(state->NVariabs, variables);
        EXPECT_EQ(state->GACounterMax, 9) << variables;
    }
}

// Fields that the engine would refuse only after the run has begun, or
// that would run without a word: refused when the file is opened, with the
// line, the file's label and the variable's name.
TEST_F(EngineFiles, RangeAndGenerationFaultsAreNamedWhenTheFileIsOpened) {
    struct Case {
        const char* line;
        const char* replacement;
        const char* expected;
    } cases[] = {
        {"GenMax     3", "GenMax     0", "p.GA: line 85: the number of generations (GenMax) is 0"},
        {"v_max 2.0", "E_max abc",
         "p.GA: line 11: E_max: \"abc\" is not a number (the Max of variable 2 (E))"},
        {"v_max 2.0", "E_max", "p.GA: line 11: E_max has no value"},
        {"v_min 1.0", "E_min 80", "p.GA: line 10: E_min 80 is above v_max 2.0: the range of E is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replacement);
        std::string text = ga_file(18, 3);
        // The second variable's line (E): after the first variable's four.
        std::size_t at = text.find(c.line);
        if (std::string(c.line).rfind("v_", 0) == 0) at = text.find(c.line, at + 1);
        ASSERT_NE(at, std::string::npos);
        // Only the text of the line is replaced and its newline stays, so the line numbers in the
        // expected messages still hold.
        text.replace(at, std::strlen(c.line), c.replacement);
        write_file(dir / "p.GA", text);
        try {
            korvo::read_ga_settings(*state, dir / "p.GA");
            ADD_FAILURE() << "accepted";
        } catch (const korvo::KorvoError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

TEST_F(EngineFiles, PhenotypesFillOneColumnPerCandidate) {
    // Tells the reader to expect three values in a row; the file itself states only the number of
    // candidates.
    state->NVariabs = 3;
    write_file(dir / "p.PHT", "Phenotypes 2\r\n1.000000 2.000000 3.000000 \r\n4.5E+001 5.0 6.0 \r\n");
    korvo::read_phenotypes(*state, dir / "p.PHT");
    EXPECT_EQ(state->FEMCounterMax, 2);
    // Both indices start at 1, the variable first and the candidate second: PHT[1][2] is the first
    // value of the second row, 4.5E+001 = 45.
    EXPECT_DOUBLE_EQ(state->PHT[1][1], 1.0);
    EXPECT_DOUBLE_EQ(state->PHT[3][1], 3.0);
    EXPECT_DOUBLE_EQ(state->PHT[1][2], 45.0);
    EXPECT_DOUBLE_EQ(state->PHT[3][2], 6.0);

    write_file(dir / "p.PHT", "Phenotypes 0\n");
    korvo::read_phenotypes(*state, dir / "p.PHT");
    EXPECT_EQ(state->FEMCounterMax, 0);

    // The first text announces 101 candidates, more than are accepted; the second has a last row
    // with two values where three are due.
    for (const char* bad : {"Phenotypes 101\n", "Phenotypes 2\n1 2 3\n4 5\n"}) {
        write_file(dir / "p.PHT", bad);
        EXPECT_THROW(korvo::read_phenotypes(*state, dir / "p.PHT"), korvo::KorvoError) << bad;
    }
}

TEST_F(EngineFiles, ObjectiveLinesHaveAThreeDigitExponentInTwentyThreeColumns) {
    // Two blanks, 16 characters of mantissa and 5 of exponent make the 23 columns.
    EXPECT_EQ(korvo::objective_line(0.8), "  8.00000000000000E-001\n");
    EXPECT_EQ(korvo::objective_line(0.0), "  0.00000000000000E+000\n");
    const std::string path = dir / "p.DAT";
    write_file(path, "old\n");
    korvo::clear_objectives(path);
    korvo::append_objective(path, 1.25);
    korvo::append_objective(path, 12.5);
    EXPECT_EQ(read_file(path), "  1.25000000000000E+000\n  1.25000000000000E+001\n");
}

TEST_F(EngineFiles, StatusEnvironmentAndBestRecord) {
    write_file(dir / "p.ERR", "Program: OK\r\n");
    EXPECT_EQ(korvo::read_status_line(dir / "p.ERR"), "Program: OK");
    write_file(dir / "p.DORN", "IterGA 5\nActualPopSize 20\n");
    EXPECT_EQ(korvo::read_environment_generation(dir / "p.DORN"), 5);

    const std::string header = "  Itr    Objective      Phenots\n";
    std::string first = "    1      0.50000", last = "    3      2.50000";
    for (int i = 1; i <= 18; ++i) {
        first += "      1.00000";
        last += "     " + std::to_string(i) + ".12345";
    }
    write_file(dir / "p.best.txt", header + first + "\n" + header + last + "\n");
    // Filled with a value that the file does not hold, so that an element the reader leaves alone
    // can be told from one it writes.
    state->FEMActiveData.fill(-1.0);
    EXPECT_DOUBLE_EQ(korvo::read_best_record(*state, dir / "p.best.txt"), 2.5);
    EXPECT_DOUBLE_EQ(state->FEMActiveData[1], -1.0); // the set number is kept
    // Parameter i lands at index i + 1, because index 1 is the set number: the first goes to 2 and
    // the eighteenth to 19.
    EXPECT_DOUBLE_EQ(state->FEMActiveData[2], 1.12345);
    EXPECT_DOUBLE_EQ(state->FEMActiveData[19], 18.12345);

    // After a window move the engine records the best since the move, lower
    // than the record before it: the best candidate is still the earlier one.
    std::string after_move = "    5      1.75000";
    for (int i = 1; i <= 18; ++i) after_move += "      9.00000";
    write_file(dir / "moved.best.txt",
               header + first + "\n" + header + last + "\n" + header + after_move + "\n");
    // The objectives are 0.5, 2.5 and 1.75, so neither the first nor the last record is right: the
    // highest one must be chosen, together with its own parameters.
    EXPECT_DOUBLE_EQ(korvo::read_best_record(*state, dir / "moved.best.txt"), 2.5);
    EXPECT_DOUBLE_EQ(state->FEMActiveData[19], 18.12345);
    // This reader counts parameters from 0, so [17] is the same eighteenth value as
    // FEMActiveData[19].
    EXPECT_EQ(korvo::read_best_file(dir / "moved.best.txt").parameters[17], 18.12345);

    // A header without a record under it is refused, as there is no best candidate to return.
    write_file(dir / "empty.best.txt", header);
    EXPECT_THROW(korvo::read_best_record(*state, dir / "empty.best.txt"), korvo::KorvoError);
}

} // namespace
