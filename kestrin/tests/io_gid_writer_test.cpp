// The GiD post-processing results file: the header with its Gauss-point sets
// and range tables, and per step the nodal displacements and the strain and
// stress blocks of the Gauss points, appended after the header.
#include "io/result_writers.h"
#include "io_test_support.h"
#include "model/model_store.h"

namespace kestrin {
namespace {

using test::lines_of;
using test::read_text;

// This text is used in two ways: one test compares it with the whole file, and step_lines cuts off
// as many characters as it holds. A change in the header that write_gid produces must therefore be
// repeated here, down to the last newline, or the line indices in the step tests shift as well.
const char* const expected_header = "GiD Post Results File 1.0\n"
                                    "\nGaussPoints \"T3\" ElemType Triangle\n"
                                    "Number of Gauss Points: 1\n"
                                    "Nodes not included\n"
                                    "Natural Coordinates: Internal\n"
                                    "End GaussPoints\n"
                                    "\nGaussPoints \"T6\" ElemType Triangle\n"
                                    "Number of Gauss Points: 3\n"
                                    "Nodes not included\n"
                                    "Natural Coordinates: Given\n"
                                    "0.0 0.5\n"
                                    "0.5 0.0\n"
                                    "0.5 0.5\n"
                                    "End GaussPoints\n"
                                    "\nGaussPoints \"Q4\" ElemType Quadrilateral\n"
                                    "Number of Gauss Points: 4\n"
                                    "Nodes not included\n"
                                    "Natural Coordinates: Internal\n"
                                    "End GaussPoints\n"
                                    "\nGaussPoints \"Q8Q9\" ElemType Quadrilateral\n"
                                    "Number of Gauss Points: 9\n"
                                    "Nodes not included\n"
                                    "Natural Coordinates: Internal\n"
                                    "End GaussPoints\n"
                                    "\nResultRangesTable \"stress\"\n"
                                    "-1000.0 - 1000.0: \"ok\"\n"
                                    "End ResultRangesTable\n"
                                    "\nResultRangesTable \"displacement\"\n"
                                    "-1.0 - 1.0: \"ok\"\n"
                                    "End ResultRangesTable\n"
                                    "\nResultRangesTable \"deformation\"\n"
                                    "-1.0 - 1.0: \"ok\"\n"
                                    "End ResultRangesTable\n";

class GidWriter : public test::ScratchFolder {
  protected:
    // u_act holds two values per node, r then z, so indices 2 and 3 are the displacements of node
    // 1, which the file lists as node 2.
    void SetUp() override {
        test::ScratchFolder::SetUp();
        reset_model();
        add_node(0, 0.0, 0.0);
        add_node(1, 0.1, 0.0);
        model.u_act[2] = 1.5e-3;
        model.u_act[3] = -2.0e-3;
    }
    // Starts again from element 0 on each call, so a test can call it repeatedly with other kinds.
    // The elements get identical values; in the output they differ just by their number.
    void elements(std::initializer_list<int> types) {
        model.element_count = 0;
        for (int type : types) {
            element_record& el = model.elements[model.element_count++];
            el.type = type;
            // Nine points are filled whatever the kind, so the number of lines printed shows how
            // many points the writer takes for that kind. Point g = 1, component k = 0 gets strain
            // 1.01e-3 and stress -11.
            for (int g = 0; g < 9; ++g) {
                for (int k = 0; k < 4; ++k) {
                    el.gp_strain[g][k] = 1e-3 * (k + 1) + 1e-5 * g;
                    el.gp_stress[g][k] = -10.0 * (k + 1) - g;
                }
            }
        }
    }
    // Writes the header (0) and then step 3, and returns the lines after the header. The header
    // must come first: the cut goes by length alone, and substr throws if the file is shorter than
    // the header.
    std::vector<std::string> step_lines() {
        write_gid("t.post.res", 0);
        write_gid("t.post.res", 3);
        const std::string text = read_text("t.post.res");
        return lines_of(text.substr(std::string(expected_header).size()));
    }
};

// The old content must be gone, hence a comparison of the whole file and not a search for the
// header in it.
TEST_F(GidWriter, HeaderModeStartsTheFileAfresh) {
    test::write_text("t.post.res", "old content\n");
    write_gid("t.post.res", 0);
    EXPECT_EQ(read_text("t.post.res"), expected_header);
}

TEST_F(GidWriter, StepAppendsDisplacementsThenStrainsThenStresses) {
    elements({kind_Q8, kind_Q8});
    const auto lines = step_lines();
    // The displacements take 1 + 4 + 2 + 1 = 8 lines. Each Gauss-point block takes a blank line, 4
    // heading lines, 2 x 9 value lines and the end line, which is 24, so 56 in total.
    ASSERT_EQ(lines.size(), 1u + 4u + 2u + 1u + 2u * (1u + 4u + 18u + 1u));
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "Result \"Displacements\" \"t.post.res\" 3 Vector OnNodes ");
    EXPECT_EQ(lines[2], "ResultRangesTable \"displacement\"");
    EXPECT_EQ(lines[3], "ComponentNames \"ur\", \"uz\", \"ut\"");
    EXPECT_EQ(lines[4], "Values");
    // Node numbers in the file start at 1. The third component has no counterpart in u_act and is
    // written as zero.
    EXPECT_EQ(lines[6], "2  1.500000E-003  -2.000000E-003  0.000000E+000");
    EXPECT_EQ(lines[7], "End Values");

    EXPECT_EQ(lines[9],
              "Result \"Deformations\" \"t.post.res\" 3 PlainDeformationMatrix OnGaussPoints \"Q8Q9\"");
    EXPECT_EQ(lines[10], "ResultRangesTable \"deformation\"");
    EXPECT_EQ(lines[11], "ComponentNames \"epsr\", \"epsz\", \"gamrz\", \"epst\"");
    EXPECT_EQ(lines[13], "1  1.000000E-003  2.000000E-003  3.000000E-003  4.000000E-003");
    // The element number stands on the line of the first Gauss point; the following points of that
    // element start with four blanks instead.
    EXPECT_EQ(lines[14], "    1.010000E-003  2.010000E-003  3.010000E-003  4.010000E-003");
    EXPECT_EQ(lines[13 + 9].substr(0, 3), "2  ");
    EXPECT_EQ(lines[13 + 17].substr(0, 4), "    ");
    EXPECT_EQ(lines[13 + 18], "End Values");

    const std::size_t s = 13 + 18 + 2;
    EXPECT_EQ(lines[s], "Result \"Stresses\" \"t.post.res\" 3 PlainDeformationMatrix OnGaussPoints \"Q8Q9\"");
    EXPECT_EQ(lines[s + 1], "ResultRangesTable \"stress\"");
    EXPECT_EQ(lines[s + 2], "ComponentNames \"sigr\", \"sigz\", \"taurz\", \"sigt\"");
    EXPECT_EQ(lines[s + 4], "1  -1.000000E+001  -2.000000E+001  -3.000000E+001  -4.000000E+001");
    EXPECT_EQ(lines.back(), "End Values");
}

TEST_F(GidWriter, GaussPointLinesPerKind) {
    struct kind_case {
        int type;
        const char* set;
        std::size_t lines_per_element;
    };
    for (const kind_case& c : {kind_case{kind_T3, "T3", 1}, kind_case{kind_Q4, "Q4", 4},
                               kind_case{kind_T6, "T6", 3}, kind_case{kind_Q9, "Q8Q9", 9}}) {
        elements({c.type, c.type});
        const auto lines = step_lines();
        // With two elements of n points each, a block has 5 + 2n + 1 lines after the 8 of the
        // displacements: 24 lines in total for T3 and 36 for Q4.
        EXPECT_EQ(lines.size(), 8u + 2u * (5u + 2u * c.lines_per_element + 1u)) << c.set;
        EXPECT_NE(lines[9].find(std::string("OnGaussPoints \"") + c.set + "\""), std::string::npos)
            << lines[9];
        EXPECT_EQ(lines[13 + c.lines_per_element].substr(0, 3), "2  ") << c.set;
    }
}

// The T3 stands between the two Q8 elements, so a writer that opened a new block at each change of
// kind would give three strain blocks instead of two.
TEST_F(GidWriter, MixedMeshGetsOneBlockPerGaussPointSet) {
    elements({kind_Q8, kind_T3, kind_Q8});
    const auto lines = step_lines();
    std::vector<std::string> results;
    for (const std::string& line : lines) {
        // Keeps what follows the last blank, which is the quoted set name. The displacement line
        // ends in a blank and so yields the empty first entry. The blank in "Result " keeps the
        // ResultRangesTable lines out.
        if (line.rfind("Result ", 0) == 0) results.push_back(line.substr(line.rfind(' ') + 1));
    }
    const std::vector<std::string> expected = {"", "\"Q8Q9\"", "\"T3\"", "\"Q8Q9\"", "\"T3\""};
    EXPECT_EQ(results, expected);
}

TEST_F(GidWriter, LaterStepsOnlyAppend) {
    elements({kind_Q8});
    write_gid("t.post.res", 0);
    write_gid("t.post.res", 1);
    const std::string after_one = read_text("t.post.res");
    write_gid("t.post.res", 2);
    const std::string after_two = read_text("t.post.res");
    ASSERT_GT(after_two.size(), after_one.size());
    // The earlier text must survive as an exact prefix, so a step may neither rewrite the header
    // nor touch the blocks of the step before.
    EXPECT_EQ(after_two.substr(0, after_one.size()), after_one);
    EXPECT_NE(after_two.find("\"t.post.res\" 2 Vector"), std::string::npos);
}

} // namespace
} // namespace kestrin
