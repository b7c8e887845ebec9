#include "korvo_error.h"
#include "solver_template.h"
#include "test_files.h"
#include "test_host.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using korvo_test::read_file;
using korvo_test::TempDir;
using korvo_test::write_file;

// A main input of one material set and one monitored node (node 4), with an
// iteration limit of 300 on line 12.
std::string template_text(const std::string& monitor_line = "1 4") {
    return "FT09\n"
           "MATERIAL SETS\n"
           "Sets MatIdent\n"
           "1 1\n"
           "Set rho E nu Kw phi0 c0 kf1 kf2 phip kc1 kc2 cp kf3 phir kc3 cr psif psir\n"
           "1 2.0 40.0 0.3 0.0 25.0 5.0 0.5 1.5 36.0 0.5 1.5 10.0 6.0 30.0 6.0 2.0 0.3 3.0\n"
           "LOAD STEPPING\n"
           "dLoad LoadEnd AutoStep RedFactor\n"
           "0.01 1.0 0 1.0\n"
           "ITERATION CONTROL\n"
           "ViolCrit CritLimit SStol SSmax ErrTol ITmax OverRelax\n"
           "0.0 1.0E-002 1.0E-004 10 1.0E-003 300 1.0\n"
           "CollapseErr DEPuse ViscoFlag VpStepOpt\n"
           "1.0 0 1 1\n"
           "MONITORED NODES\n"
           "Count Nodes\n" +
           monitor_line +
           "\n"
           "INITIAL STATE\n"
           "ConsStress PoreP0 TriaxOut\n"
           "-100.0 0.0 1\n";
}

// GoogleTest builds a new fixture for each test, so no file or state carries over from one test to
// the next.
class SolverTemplate : public ::testing::Test {
  protected:
    TempDir dir;
    // Built from dir, so dir has to be declared before it: members are initialised in declaration
    // order.
    std::string path = dir / "tx.INP";
    std::unique_ptr<korvo::KorvoState> state = std::make_unique<korvo::KorvoState>();
};

TEST_F(SolverTemplate, ReadsMaterialLineIterationLimitAndMonitoredNode) {
    write_file(path, template_text());
    const korvo::TemplateRead read = korvo::read_solver_template(*state, path);
    EXPECT_EQ(state->ITRmax, 300);
    EXPECT_EQ(read.monitor_count, 1);
    EXPECT_EQ(read.monitor_node, 4);
    EXPECT_EQ(state->FEMPassiveData[1], "FT09");
    EXPECT_EQ(state->FEMPassiveData[5].substr(0, 7), "Set rho");
    EXPECT_EQ(state->FEMPassiveData[6], "LOAD STEPPING");
    EXPECT_EQ(state->FEMPassiveData[19], "-100.0 0.0 1");
    EXPECT_EQ(state->FEMPassiveData[20], ""); // line 21 of a 20-line template
    EXPECT_DOUBLE_EQ(state->FEMActiveData[1], 1.0);
    EXPECT_DOUBLE_EQ(state->FEMActiveData[3], 40.0);
    EXPECT_DOUBLE_EQ(state->FEMActiveData[19], 3.0);
}

TEST_F(SolverTemplate, TrialInputFieldsAreRoundedToThreeDecimals) {
    write_file(path, template_text());
    korvo::read_solver_template(*state, path);
    state->FEMActiveData[2] = 0.00049;
    state->FEMActiveData[3] = 123.4567;
    state->FEMActiveData[4] = -0.0004;
    state->FEMActiveData[5] = 123456789.0; // wider than its field
    state->FEMActiveData[6] = 13125926.0;  // fills its field exactly
    std::istringstream lines(korvo::trial_input_text(*state));
    std::string material;
    for (int i = 0; i < 6; ++i) std::getline(lines, material);
    // A value that fills its field is still a number of its own.
    EXPECT_EQ(material,
              "  1       0.000     123.457      -0.000 123456789.000 13125926.000       5.000       0.500"
              "       1.500      36.000       0.500       1.500      10.000       6.000      30.000"
              "       6.000       2.000       0.300       3.000");
    korvo::SaveINP(*state, path);
    auto again = std::make_unique<korvo::KorvoState>();
    korvo::read_solver_template(*again, path);
    EXPECT_DOUBLE_EQ(again->FEMActiveData[4], -0.0);
    EXPECT_DOUBLE_EQ(again->FEMActiveData[5], 123456789.0);
    EXPECT_DOUBLE_EQ(again->FEMActiveData[6], 13125926.0);
    EXPECT_DOUBLE_EQ(again->FEMActiveData[7], 5.0);
}

TEST_F(SolverTemplate, SaveINPRewritesTwentyOneLinesAndNothingAfter) {
    // The template has 20 lines, so the first extra line is the last one the state keeps and the
    // second falls outside it.
    write_file(path, template_text() + "extra line 21\nextra line 22\n");
    korvo::read_solver_template(*state, path);
    korvo::SaveINP(*state, path);
    const std::string written = read_file(path);
    EXPECT_EQ(written, korvo::trial_input_text(*state));
    EXPECT_NE(written.find("-100.0 0.0 1\nextra line 21\n"), std::string::npos);
    EXPECT_EQ(written.find("extra line 22"), std::string::npos);
    EXPECT_FALSE(korvo_test::exists(path + ".tmp"));
    // The written file reads back to the same values.
    auto again = std::make_unique<korvo::KorvoState>();
    korvo::read_solver_template(*again, path);
    // Exact equality holds because no template value has more than three decimals, so the rounding
    // on writing loses nothing.
    EXPECT_EQ(again->FEMActiveData, state->FEMActiveData);
    EXPECT_EQ(again->ITRmax, 300);
}

TEST_F(SolverTemplate, OriginalIsKeptOnceAndNeverOverwritten) {
    write_file(path, template_text());
    korvo::keep_original(path);
    EXPECT_EQ(read_file(path + ".orig"), template_text());
    // Changes the input between the two calls, so a second copy would show up in the .orig file.
    write_file(path, "trial input");
    korvo::keep_original(path);
    EXPECT_EQ(read_file(path + ".orig"), template_text());
}

TEST_F(SolverTemplate, UnwritableTrialInputLeavesTheFileAlone) {
    write_file(path, template_text());
    korvo::read_solver_template(*state, path);
    const std::string blocked = dir / "blocked.INP";
    // A directory already holding the temporary name makes opening it as a file fail, before the
    // target is replaced.
    std::filesystem::create_directory(blocked + ".tmp"); // the temporary name cannot be created
    write_file(blocked, "keep me");
    EXPECT_THROW(korvo::SaveINP(*state, blocked), korvo::KorvoError);
    EXPECT_EQ(read_file(blocked), "keep me");
}

// The values after the 18 on the template's material line (the solver's
// stiffness exponent, its reference stress, the state law) reach every trial
// input as the template holds them, with six decimals so that a void ratio
// keeps its digits; a template of 18 values writes the line it always wrote.
TEST_F(SolverTemplate, TrialInputsKeepTheValuesAfterTheEighteen) {
    const std::string eighteen =
        "1 2.0 40.0 0.3 0.0 25.0 5.0 0.5 1.5 36.0 0.5 1.5 10.0 6.0 30.0 6.0 2.0 0.3 3.0";
    std::string text = template_text();
    text.replace(text.find(eighteen), eighteen.size(),
                 eighteen + " 0.46 100 0.7523 1.054 0.677 12.6 1 3 3.75\r");
    write_file(path, text);
    korvo::read_solver_template(*state, path);
    EXPECT_EQ(state->FEMPassiveData[6], "LOAD STEPPING");
    std::istringstream lines(korvo::trial_input_text(*state));
    std::string material;
    for (int i = 0; i < 6; ++i) std::getline(lines, material);
    EXPECT_EQ(material.substr(material.size() - 9 * 12),
              "    0.460000  100.000000    0.752300    1.054000    0.677000   12.600000    1.000000"
              "    3.000000    3.750000");

    write_file(path, template_text());
    korvo::read_solver_template(*state, path);
    EXPECT_TRUE(state->FEMOptionalData.empty()) << "read again: the earlier template's values are gone";

    std::string ten = template_text();
    ten.replace(ten.find(eighteen), eighteen.size(), eighteen + " 1 2 3 4 5 6 7 8 9 10 11 12 13");
    std::string word = template_text();
    word.replace(word.find(eighteen), eighteen.size(), eighteen + " 0.5 abc");
    for (const auto& [bad, reason] :
         {std::pair{ten, std::string("line 6: more than 12 material values after the 18")},
          std::pair{word, std::string("line 6: expected material value 20")}}) {
        write_file(path, bad);
        try {
            korvo::read_solver_template(*state, path);
            ADD_FAILURE() << "accepted " << reason;
        } catch (const korvo::KorvoError& e) {
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("tx.INP"), std::string::npos) << e.what();
        }
    }
}

// A candidate of more than 18 values (a GA file that searches the stiffness
// and state laws) puts its own after the 18, in their place over the
// template's. The void ratio is each specimen's: a candidate's e0 only
// switches the law on, and the test takes the e0 its solver input gives, or
// else the one its measured file records (none: 0, the law off).
TEST_F(SolverTemplate, CandidateValuesPastTheEighteenReplaceTheTemplatesAndKeepEachVoidRatio) {
    const std::string eighteen =
        "1 2.0 40.0 0.3 0.0 25.0 5.0 0.5 1.5 36.0 0.5 1.5 10.0 6.0 30.0 6.0 2.0 0.3 3.0";
    auto material_line = [&]() {
        std::istringstream lines(korvo::trial_input_text(*state));
        std::string line;
        for (int i = 0; i < 6; ++i) std::getline(lines, line);
        return line;
    };
    auto optional_part = [&](int count) {
        const std::string line = material_line();
        return line.substr(line.size() - static_cast<std::size_t>(count) * 12);
    };
    const double laws[9] = {0.5, 100.0, 1.0, 1.054, 0.677, 12.5, 1.0, 1.5, 3.25};
    auto set_candidate = [&](int count) {
        for (int i = 0; i < count - 18; ++i) state->FEMActiveData[static_cast<std::size_t>(20 + i)] = laws[i];
        state->FEMActiveCount = count;
    };
    struct Case {
        const char* what;
        std::string template_tail; // after the 18 on the template's line
        double measured_void_ratio;
        int count;            // the candidate's values
        int written;          // optional values on the trial input's line
        std::string expected; // the last `written` fields
    } cases[] = {
        {"m alone over a template of 18", "", 0.0, 19, 1, "    0.500000"},
        {"m over a template with m and p_ref", " 0.2 50", 0.0, 19, 2, "    0.500000   50.000000"},
        {"the state law, e0 from the measured file", "", 0.7523, 27, 9,
         "    0.500000  100.000000    0.752300    1.054000    0.677000   12.500000    1.000000    1.500000"
         "    3.250000"},
        {"the state law, e0 from the solver input", " 0 100 0.81 1.0 0.6 10 1 0 0", 0.7523, 27, 9,
         "    0.500000  100.000000    0.810000    1.054000    0.677000   12.500000    1.000000    1.500000"
         "    3.250000"},
        {"the state law where no void ratio is recorded: off", "", 0.0, 27, 9,
         "    0.500000  100.000000    0.000000    1.054000    0.677000   12.500000    1.000000    1.500000"
         "    3.250000"},
    };
    for (const Case& c : cases) {
        std::string text = template_text();
        text.replace(text.find(eighteen), eighteen.size(), eighteen + c.template_tail);
        write_file(path, text);
        korvo::read_solver_template(*state, path);
        state->MeasuredVoidRatio = c.measured_void_ratio;
        set_candidate(c.count);
        EXPECT_EQ(optional_part(c.written), c.expected) << c.what;
        EXPECT_EQ(material_line().size(), 3u + 18u * 12u + static_cast<std::size_t>(c.written) * 12u)
            << c.what;
        EXPECT_EQ(korvo::trial_optional_values(*state).size(), static_cast<std::size_t>(c.written)) << c.what;
    }
    // 18 values: the template's line as it always was.
    write_file(path, template_text());
    korvo::read_solver_template(*state, path);
    state->FEMActiveCount = 18;
    EXPECT_EQ(material_line().size(), 3u + 18u * 12u);
}

TEST_F(SolverTemplate, MissingNumbersNameTheLine) {
    struct Case {
        std::string text;
        std::string line;
    };
    std::string bad6 = template_text();
    // The replacement is also ten characters long, so just the third column turns into a word and
    // the rest of the line stays put.
    bad6.replace(bad6.find("1 2.0 40.0"), 10, "1 2.0 abc ");
    std::string bad12 = template_text();
    bad12.replace(bad12.find("10 1.0E-003 300"), 15, "10 1.0E-003 abc");
    std::string long8 = template_text();
    long8.replace(long8.find("dLoad LoadEnd"), 5, std::string(252, 'x')); // line 8 of 279 characters
    // Each fragment must occur in the error text. In "3 4 7" the count promises three nodes but
    // two follow, so the third is the one reported.
    const Case cases[] = {{bad6, "line 6"},
                          {bad12, "line 12"},
                          {template_text("one 4"), "line 17"},
                          {template_text("3 4 7"), "line 17: expected monitored node 3 of 3"},
                          {long8, "line 8: longer than 255"}};
    for (const Case& c : cases) {
        write_file(path, c.text);
        try {
            korvo::read_solver_template(*state, path);
            // Reached when the read did not throw; it records a failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "accepted a template with a bad " << c.line;
        } catch (const korvo::KorvoError& e) {
            EXPECT_NE(std::string(e.what()).find(c.line), std::string::npos) << e.what();
        }
    }
}

TEST(SolverTemplateOpen, CaptionsAndTheMonitorWarning) {
    TempDir dir;
    std::filesystem::create_directory(dir / "FEM");
    write_file(dir / "t.exp.txt", "h=76 r=19\nheads\n0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
    // Several monitored nodes are read in order. They need no warning when
    // the ones after the first lie on the outer surface (they give the
    // specimen's volume): nodes 2 and 3 of a one-Q4 mesh, the outer top and
    // base corners. Nodes the mesh does not place there, or none at all,
    // are warned of.
    write_file(dir / "FEM/q.MSH.INP", "4\n0.0 0.0\n0.0 0.076\n0.019 0.076\n0.019 0.0\n1\n4 0 1 2 3\n"
                                      "3\n0 0.0 0.0\n1 0.0 20.0\n3 20.0 0.0\n");
    write_file(dir / "FEM/q.INP", template_text("2 2 3"));
    korvo_test::TestHost outline;
    ASSERT_TRUE(outline.korvo.ButtonOpenFClick(dir / "FEM/q.INP"));
    EXPECT_TRUE(outline.events.messages.empty());
    write_file(dir / "FEM/tx.INP", template_text("2 4 7"));
    std::filesystem::copy_file(dir / "FEM/q.MSH.INP", dir / "FEM/tx.MSH.INP");
    write_file(dir / "FEM/none.MSH.INP", read_file(dir / "FEM/q.MSH.INP"));
    korvo_test::TestHost host;
    ASSERT_TRUE(host.korvo.ButtonOpenTClick(dir / "t.exp.txt"));
    ASSERT_TRUE(host.korvo.ButtonOpenFClick(dir / "FEM/tx.INP"));
    const auto& s = host.korvo.state();
    ASSERT_EQ(host.events.messages.size(), 1u);
    EXPECT_EQ(host.events.messages[0], "Node monitor <> 1!");
    EXPECT_EQ(s.MonitorNodes, (std::vector<int>{4, 7}));
    write_file(dir / "FEM/none.INP", template_text("0 4"));
    korvo_test::TestHost none;
    ASSERT_TRUE(none.korvo.ButtonOpenFClick(dir / "FEM/none.INP"));
    ASSERT_EQ(none.events.messages.size(), 1u);
    EXPECT_EQ(none.events.messages[0], "Node monitor <> 1!");
    EXPECT_EQ(s.names.FEMMonName, dir / "FEM/tx.4.TXT");
    EXPECT_EQ(s.ui.LabelF1, "Ver:FT09/ITR:300");
    EXPECT_EQ(s.ui.GroupBox2, " FEM: tx ");
    EXPECT_EQ(s.ui.LabelFEMout, korvo::ShrinkName(dir / "FEM/tx.triax.txt", 20));
    EXPECT_FALSE(s.ui.ButtonOpenFEnabled);
}

// Several monitored nodes are checked against the mesh's outer surface;
// without a mesh that can be read the mesh is the fault to name, with what
// is wrong with it, not the count of monitored nodes.
TEST(SolverTemplateOpen, UnreadableMeshIsNamedInsteadOfTheMonitorCount) {
    const struct {
        const char* mesh; // nullptr: no mesh file
        const char* expected;
    } cases[] = {{nullptr, "is missing"},
                 {"garbage\n", "cannot be read"},
                 {"4\n0.0 0.0\n0.0 0.076\n", "cannot be read"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mesh == nullptr ? "no mesh" : c.mesh);
        TempDir dir;
        std::filesystem::create_directory(dir / "FEM");
        write_file(dir / "FEM/tx.INP", template_text("2 2 3"));
        if (c.mesh != nullptr) write_file(dir / "FEM/tx.MSH.INP", c.mesh);
        korvo_test::TestHost host;
        ASSERT_TRUE(host.korvo.ButtonOpenFClick(dir / "FEM/tx.INP"));
        ASSERT_EQ(host.events.messages.size(), 1u);
        const std::string& said = host.events.messages[0];
        EXPECT_EQ(said.rfind(dir / "FEM/tx.MSH.INP: the mesh of " + (dir / "FEM/tx.INP") + " ", 0), 0u)
            << said;
        EXPECT_NE(said.find(c.expected), std::string::npos) << said;
    }
}

} // namespace
