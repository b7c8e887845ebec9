// Loads and prescribed displacements of the loading stage: forces add up per
// node, constraint records follow the mesh's own, and a file that does not
// fit the mesh or the constraint table is refused whole.
#include "io/console_problems.h"
#include "io/second_stage_files.h"
#include "io_test_support.h"
#include "model/model_store.h"

namespace kestrin {
namespace {

// Gives each test an empty store with eight nodes, 0 to 7, and a scratch folder for the input
// files. The readers work on the global model, so what one call applies is still there for the
// next call in the same test.
class SecondStageFiles : public test::ScratchFolder {
  protected:
    void SetUp() override {
        test::ScratchFolder::SetUp();
        reset_model();
        for (int n = 0; n < 8; ++n) add_node(n, 0.01 * n, 0.0);
    }
    // Writes an input file and returns its full path as a string; callers keep that string in a
    // variable so that c_str() stays valid while the reader uses it.
    std::string file(const std::string& name, const std::string& text) {
        test::write_text(path(name), text);
        return path(name).string();
    }
};

TEST_F(SecondStageFiles, ForcesOnOneNodeAddUp) {
    // The first line is the number of records, and each record is a node, a radial and an axial
    // component. Node 3 appears twice: axially -1 - 2 = -3, radially 0 + 0.5 = 0.5.
    const std::string loads = file("t.LOAD.INP", "3\n3 0.0 -1.0\n3 0.5 -2.0\n1 0.25 0.0\n");
    ASSERT_EQ(read_loads(loads.c_str()), stage_file_ok);
    EXPECT_DOUBLE_EQ(model.f_act[2 * 3 + 1], -3.0);
    EXPECT_DOUBLE_EQ(model.f_act[2 * 3], 0.5);
    EXPECT_DOUBLE_EQ(model.f_act[2 * 1], 0.25);
    // Node 0 has no record and keeps its zero.
    EXPECT_EQ(model.f_act[0], 0.0);
}

TEST_F(SecondStageFiles, DisplacementsAppendAfterTheMeshConstraints) {
    ASSERT_TRUE(add_constraint(0, 0.0, 0.0));
    // Carriage returns before the line ends must not disturb the reading.
    const std::string disp = file("t.DISP.INP", "1\r\n5 20.0 -1.000000E-003\r\n");
    ASSERT_EQ(read_prescribed_displacements(disp.c_str()), stage_file_ok);
    ASSERT_EQ(model.constraint_count, 2);
    // The mesh's own record stays in front, and the new one goes behind it.
    EXPECT_EQ(model.constraints[0].node, 0);
    EXPECT_EQ(model.constraints[1].node, 5);
    EXPECT_DOUBLE_EQ(model.constraints[1].value_r, 20.0); // radial stays free
    EXPECT_DOUBLE_EQ(model.constraints[1].value_z, -0.001);
}

TEST_F(SecondStageFiles, TableFillsExactlyAndRefusesOverflowWhole) {
    // Eight records leave room for exactly two more. The new ones name nodes that are already
    // constrained and still take a slot each, since records are appended and not merged.
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(add_constraint(i, 0.0, 20.0));
    const std::string two = file("two.DISP.INP", "2\n1 20.0 -0.001\n2 20.0 -0.001\n");
    const std::string three = file("three.DISP.INP", "3\n1 20.0 -0.001\n2 20.0 -0.001\n3 20.0 -0.001\n");

    // The oversized file goes first, while two slots are free: had its first two records been
    // stored before the refusal, the count would be 10 and the smaller file below would no longer
    // fit.
    EXPECT_EQ(read_prescribed_displacements(three.c_str()), stage_file_table_full);
    EXPECT_EQ(model.constraint_count, 8);
    // The problem text names the file, so the user can tell which input was refused.
    EXPECT_NE(std::string(read_problem()).find("three.DISP.INP"), std::string::npos);

    EXPECT_EQ(read_prescribed_displacements(two.c_str()), stage_file_ok);
    EXPECT_EQ(model.constraint_count, max_constraints);
}

// With false as second argument a file goes through the reader and returns its status, but nothing
// is stored. Index 7 is the axial force of node 3, which would otherwise be -1.
TEST_F(SecondStageFiles, CheckingOnlyLeavesTheStoreUntouched) {
    const std::string loads = file("t.LOAD.INP", "1\n3 0.0 -1.0\n");
    const std::string disp = file("t.DISP.INP", "1\n3 20.0 -0.001\n");
    EXPECT_EQ(read_loads(loads.c_str(), false), stage_file_ok);
    EXPECT_EQ(read_prescribed_displacements(disp.c_str(), false), stage_file_ok);
    EXPECT_EQ(model.f_act[7], 0.0);
    EXPECT_EQ(model.constraint_count, 0);
}

// Both readers share the record layout, so each text must give the same status from both. In the
// first three cases a good record for node 3 precedes the fault; finding its force still 0 shows
// that nothing is applied until the whole file has been accepted.
TEST_F(SecondStageFiles, UnusableFilesApplyNothing) {
    struct bad_file {
        const char* text;
        int status;
    };
    const bad_file cases[] = {
        {"2\n3 0.0 -1.0\n8 0.0 -1.0\n", stage_file_bad_node}, // the mesh has nodes 0..7
        {"2\n3 0.0 -1.0\n-1 0.0 -1.0\n", stage_file_bad_node},
        {"2\n3 0.0 -1.0\n", stage_file_unreadable}, // second record missing
        {"1\n3 0.0 minus\n", stage_file_unreadable},
        {"1\n3 nan -1.0\n", stage_file_unreadable}, // read as a number, but no force and no place
        {"many\n", stage_file_unreadable},
    };
    for (const bad_file& c : cases) {
        const std::string loads = file("bad.LOAD.INP", c.text);
        EXPECT_EQ(read_loads(loads.c_str()), c.status) << c.text;
        EXPECT_EQ(read_prescribed_displacements(loads.c_str()), c.status) << c.text;
        // The store is not reset between cases, so a value left behind by one case would also fail
        // the later ones.
        EXPECT_EQ(model.f_act[2 * 3 + 1], 0.0) << c.text;
        EXPECT_EQ(model.constraint_count, 0) << c.text;
    }
}

// A component of 20 or more marks a free direction of a displacement record,
// so infinity is one; as a force it means nothing.
TEST_F(SecondStageFiles, InfinityFreesADisplacementButIsNoForce) {
    // One text for both readers: the same record is an error as a load and valid as a
    // displacement.
    const std::string text = file("inf.INP", "1\n3 inf -0.001\n");
    EXPECT_EQ(read_loads(text.c_str()), stage_file_unreadable);
    EXPECT_NE(std::string(read_problem()).find("not a finite number"), std::string::npos) << read_problem();
    EXPECT_EQ(model.f_act[2 * 3], 0.0);
    EXPECT_EQ(read_prescribed_displacements(text.c_str()), stage_file_ok);
    EXPECT_EQ(model.constraint_count, 1);
}

// A count of zero or below is a valid file with nothing to apply. An absent file has a status of
// its own, so a caller can tell it from one that exists but cannot be read.
TEST_F(SecondStageFiles, EmptyCountsAndMissingFiles) {
    const std::string none = file("none.LOAD.INP", "0\n");
    const std::string negative = file("neg.LOAD.INP", "-3\n");
    EXPECT_EQ(read_loads(none.c_str()), stage_file_ok);
    EXPECT_EQ(read_prescribed_displacements(negative.c_str()), stage_file_ok);
    EXPECT_EQ(model.constraint_count, 0);
    EXPECT_EQ(read_loads(path("absent.LOAD.INP").c_str()), stage_file_missing);
    EXPECT_EQ(read_prescribed_displacements(path("absent.DISP.INP").c_str()), stage_file_missing);
}

} // namespace
} // namespace kestrin
