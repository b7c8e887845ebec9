// Exact formats of the result and monitor files on a store filled by the
// test: control file, increment report, triaxial table, monitor and
// load-displacement files, nodal results and Gauss-point stresses; and a file
// that cannot be created, reported once without stopping the run.
#include "io/result_writers.h"
#include "io/run_files.h"
#include "io_test_support.h"
#include "model/model_store.h"

#include <sstream>

namespace kestrin {
namespace {

using test::lines_of;
using test::read_text;

// Extraction skips blanks and stops at the first text that is not a number, so the count does not
// depend on column widths, and a line starting with a word gives 0.
int count_numbers(const std::string& line) {
    std::istringstream in(line);
    int n = 0;
    for (double v; in >> v;) ++n;
    return n;
}

// The writers read the global model, so this fixture fills it with values chosen to tell columns
// apart. A test that needs another state changes the model after SetUp and before the first write.
class ResultWriters : public test::ScratchFolder {
  protected:
    void SetUp() override {
        test::ScratchFolder::SetUp();
        // Clears what an earlier test left in the shared store. Entries not set below are then
        // expected as zero: the load-displacement test relies on it for the internal force of node
        // 0.
        reset_model();
        model.settings = run_settings{};
        model.settings.CritLimit = 0.001;
        model.settings.TriaxOut = 1;
        add_node(0, 0.01, 0.02);
        add_node(1, 0.03, 0.04);
        // Nodal vectors hold x at 2 x node and y at 2 x node + 1, so indexes 0 and 1 are node 0
        // and indexes 2 and 3 are node 1. The pair 3 and 4 gives node 0 a displacement length of
        // exactly 5.
        model.u_act[0] = 3.0;
        model.u_act[1] = 4.0;
        model.u_act[2] = -1.5e-3;
        model.u_act[3] = -2.25e-4;
        // From here to f_act the values of node 1 run 1, 2, 3 and so on, so a swapped vector or
        // component shows up in the expected lines.
        model.u_inc[2] = 1.0;
        model.u_inc[3] = 2.0;
        model.u_ela[2] = 3.0;
        model.u_ela[3] = 4.0;
        model.f_int[2] = 5.0;
        model.f_int[3] = 6.0;
        model.f_ext[2] = 7.0;
        model.f_ext[3] = 8.0;
        model.f_tot[2] = 9.0;
        model.f_tot[3] = 10.0;
        model.f_act[2] = 11.0;
        model.f_act[3] = -12.0;
        model.monitor_count = 2;
        // Node 1 comes before node 0 on purpose: output that follows the monitor order differs
        // from output in node order.
        model.monitor_nodes[0] = 1;
        model.monitor_nodes[1] = 0;

        element_record& el = model.elements[0];
        model.element_count = 1;
        el.type = kind_Q8;
        for (int k = 0; k < 8; ++k) el.nodes[k] = k;
        for (int f = 0; f < material_field_count; ++f) el.mat[f] = f; // field i holds i
        for (int g = 0; g < 9; ++g) {
            el.gp_xy[g][0] = 0.01 * (g + 1);
            el.gp_xy[g][1] = 0.5;
            el.gp_plastic[g] = g % 2;
            el.gp_yield_value[g] = -1.0;
            el.gp_pore_pressure[g] = 10.0 * g;
            el.gp_hardening[g] = 1e-4;
            for (int k = 0; k < 4; ++k) {
                // Falls by one with each component k and each point g: point 0 holds -100 to -103,
                // point 2 holds -102 to -105.
                el.gp_stress[g][k] = -100.0 - k - g;
                el.gp_strain[g][k] = 1e-3 * (k + 1);
                el.gp_dstrain[g][k] = 2e-3 * (k + 1);
                el.gp_vp_strain[g][k] = 3e-3 * (k + 1);
                el.gp_dstress[g][k] = 1.0 + k;
                el.gp_vp_stress[g][k] = 5.0 + k;
            }
        }
    }
};

TEST_F(ResultWriters, ControlFileHoldsTwoLinesOfTheLatestIncrement) {
    write_control("t.CTR", 5);
    write_control("t.CTR", 17);
    EXPECT_EQ(read_text("t.CTR"), "Increment calculated.\n17\n");
    // A shorter count after a longer one: nothing of the old text is left.
    write_control("t.CTR", 3);
    EXPECT_EQ(read_text("t.CTR"), "Increment calculated.\n3\n");
}

TEST_F(ResultWriters, IncrementReportLines) {
    write_increment_report("t.007.OUT.DAT");
    const auto lines = lines_of(read_text("t.007.OUT.DAT"));
    // One opening line, one line for each of 2 nodes, the element count, two lines for the element
    // (material, then nodes) and four lines for each of 9 Gauss points: 42 in all.
    ASSERT_EQ(lines.size(), 1u + 2u + 1u + 2u + 9u * 4u);
    EXPECT_EQ(lines[0], "2  1.000000E-003");
    // The report numbers nodes from 1, so store node 1 is printed as 2. Its coordinates are
    // followed by the pairs of u_act, u_inc and u_ela.
    EXPECT_EQ(lines[2], "2  3.000000E-002  4.000000E-002  -1.500000E-003  -2.250000E-004  1.000000E+000  "
                        "2.000000E+000  3.000000E+000  4.000000E+000");
    EXPECT_EQ(lines[3], "1");
    // Material columns in the order of the main input: E nu Kw phi0 c0 kf1 kf2 phip kc1 kc2 cp kf3 phir kc3
    // cr psif psir.
    EXPECT_EQ(lines[4], "1  8  1.000000E+000  2.000000E+000  3.000000E+000  1.300000E+001  1.000000E+001  "
                        "7.000000E+000  8.000000E+000  1.400000E+001  4.000000E+000  5.000000E+000  "
                        "1.100000E+001  9.000000E+000  1.500000E+001  6.000000E+000  1.200000E+001  "
                        "1.600000E+001  1.700000E+001");
    EXPECT_EQ(lines[5], "1  2  3  4  5  6  7  8");
    // Gauss point 2 (the third): position and plastic flag, strains (r, z, rz), stresses, pore pressure.
    EXPECT_EQ(lines[6 + 8], "3.000000E-002  5.000000E-001  0");
    // Three components each of the total, incremental and viscoplastic strain; the fourth stored
    // component (0.004 in the total strain) is not printed.
    EXPECT_EQ(lines[6 + 9], "1.000000E-003  2.000000E-003  3.000000E-003  2.000000E-003  4.000000E-003  "
                            "6.000000E-003  3.000000E-003  6.000000E-003  9.000000E-003");
    // Four stresses, the yield value -1, four stress increments, then four viscoplastic stresses.
    EXPECT_EQ(lines[6 + 10],
              "-1.020000E+002  -1.030000E+002  -1.040000E+002  -1.050000E+002  -1.000000E+000  "
              "1.000000E+000  2.000000E+000  3.000000E+000  4.000000E+000  5.000000E+000  "
              "6.000000E+000  7.000000E+000  8.000000E+000");
    EXPECT_EQ(lines[6 + 11], "2.000000E+001  1.000000E-004");
}

TEST_F(ResultWriters, TriaxialTableHeaderNamesNinePointsAndLinesFollowTheFirstElement) {
    // Mode 0 writes the column heads and a line of values; mode 1 only appends a line. The two
    // calls therefore leave three lines.
    write_triax("t.triax.txt", 0);
    write_triax("t.triax.txt", 1);
    const auto lines = lines_of(read_text("t.triax.txt"));
    ASSERT_EQ(lines.size(), 3u);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // line begins with this text.
    EXPECT_EQ(
        lines[0].rfind("               dz         sig_r[1]         sig_z[1]        tau_rz[1]         sig_t[1]"
                       "             u[1]         sig_r[2]",
                       0),
        0u);
    EXPECT_EQ(lines[0].size(), (1u + 9u * 5u) * 17u); // one 17-character column head per number
    EXPECT_EQ(lines[0].substr(lines[0].size() - 51), "        tau_rz[9]         sig_t[9]             u[9]");
    // Axial displacement of the first monitored node (node 1), then point 0 of element 0.
    EXPECT_EQ(lines[1].substr(0, 6 * 17), "   -2.250000E-004   -1.000000E+002   -1.010000E+002"
                                          "   -1.020000E+002   -1.030000E+002    0.000000E+000");
    EXPECT_EQ(count_numbers(lines[1]), 1 + 9 * 5);
    EXPECT_EQ(lines[1], lines[2]);

    // Header mode starts the file afresh; a four-point element gives 21 numbers.
    model.elements[0].type = kind_Q4;
    write_triax("t.triax.txt", 0);
    const auto q4 = lines_of(read_text("t.triax.txt"));
    // The three lines of the earlier table are gone. The heads still name nine points, but the
    // values are 1 + 4 x 5 = 21.
    ASSERT_EQ(q4.size(), 2u);
    EXPECT_EQ(q4[0], lines[0]);
    EXPECT_EQ(count_numbers(q4[1]), 21);
}

TEST_F(ResultWriters, TriaxialTableSwitchedOffTouchesNothing) {
    // With the flag at 0 neither mode may open its file: mode 0 would empty an existing one and
    // mode 1 would create a new one.
    model.settings.TriaxOut = 0;
    test::write_text("t.triax.txt", "kept\n");
    write_triax("t.triax.txt", 0);
    write_triax("u.triax.txt", 1);
    EXPECT_EQ(read_text("t.triax.txt"), "kept\n");
    EXPECT_FALSE(test::fs::exists("u.triax.txt"));
}

TEST_F(ResultWriters, MonitorFilesAppendOneLinePerIncrement) {
    write_monitor_files("t", 6);
    write_monitor_files("t", 7);
    // The file name carries the store's node number, counted from 0, unlike the increment report.
    const auto node1 = lines_of(read_text("t.1.TXT"));
    ASSERT_EQ(node1.size(), 2u);
    EXPECT_EQ(node1[1], "inc:     7  u(act).x: -1.500000E-003  u(act).y: -2.250000E-004"
                        "  u(inc).x: 1.000000E+000  u(inc).y: 2.000000E+000"
                        "  u(ela).x: 3.000000E+000  u(ela).y: 4.000000E+000"
                        "  f(int).x: 5.000000E+000  f(int).y: 6.000000E+000"
                        "  f(ext).x: 7.000000E+000  f(ext).y: 8.000000E+000"
                        "  f(tot).x: 9.000000E+000  f(tot).y: 1.000000E+001"
                        "  f(act).x: 1.100000E+001  f(act).y: -1.200000E+001");
    EXPECT_EQ(lines_of(read_text("t.0.TXT")).size(), 2u);

    const auto load_disp = lines_of(read_text("t.LOAD.DISP.TXT"));
    ASSERT_EQ(load_disp.size(), 2u);
    // Each increment gives one line with a block per monitored node in monitor order: node 1, then
    // node 0. The forces are those of f_int.
    EXPECT_EQ(load_disp[0],
              " inc:   6 u.x: -1.500000E-003 u.y: -2.250000E-004 f.x: 5.000000E+000 f.y: 6.000000E+000"
              " inc:   6 u.x: 3.000000E+000 u.y: 4.000000E+000 f.x: 0.000000E+000 f.y: 0.000000E+000");
}

TEST_F(ResultWriters, NoMonitoredNodeGivesEmptyLoadDisplacementLines) {
    model.monitor_count = 0;
    write_monitor_files("t", 1);
    // The line end is written even with no block to put before it, so the file still has one line
    // per increment.
    EXPECT_EQ(read_text("t.LOAD.DISP.TXT"), "\n");
    EXPECT_FALSE(test::fs::exists("t.1.TXT"));
}

TEST_F(ResultWriters, NodalResultsWithDisplacementLength) {
    write_matlab("t.matlab.txt");
    const auto lines = lines_of(read_text("t.matlab.txt"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "x  y  ux  uy  u");
    // The last column is the length of the displacement: sqrt(3 x 3 + 4 x 4) = 5.
    EXPECT_EQ(lines[1], "1.000000E-002  2.000000E-002  3.000000E+000  4.000000E+000  5.000000E+000");
}

TEST_F(ResultWriters, GaussPointStressColumns) {
    write_gp_stresses("t.SIG.TXT");
    const auto lines = lines_of(read_text("t.SIG.TXT"));
    ASSERT_EQ(lines.size(), 9u);
    // Element and point count from 0 here, and there is no heading, so line g belongs to point g.
    EXPECT_EQ(lines[0], "    0        0       1.000E-002      5.000E-001     -1.000E+002     -1.010E+002"
                        "     -1.020E+002     -1.030E+002");
    EXPECT_EQ(lines[8].substr(0, 18), "    0        8    ");
}

TEST_F(ResultWriters, UncreatableFileIsReportedOnceAndTheRunGoesOn) {
    testing::internal::CaptureStdout();
    write_control("no/such/folder/t.CTR", 1);
    write_control("no/such/folder/t.CTR", 2);
    write_matlab("no/such/folder/t.matlab.txt");
    const std::string console = testing::internal::GetCapturedStdout();
    // Three failed writes give two messages: the second attempt on the same name stays silent,
    // while another name gets its own message.
    EXPECT_EQ(console, "Cannot create file no/such/folder/t.CTR: No such file or directory\n"
                       "Cannot create file no/such/folder/t.matlab.txt: No such file or directory\n");
}

TEST(RunFiles, DerivedNamesAndReportNumbers) {
    ASSERT_TRUE(derive_file_names("C:/x/t1"));
    EXPECT_STREQ(files.inp, "C:/x/t1.INP");
    EXPECT_STREQ(files.msh, "C:/x/t1.MSH.INP");
    EXPECT_STREQ(files.bmp, "C:/x/t1.BMP");
    EXPECT_STREQ(files.load, "C:/x/t1.LOAD.INP");
    EXPECT_STREQ(files.disp, "C:/x/t1.DISP.INP");
    EXPECT_STREQ(files.ctr, "C:/x/t1.CTR");
    EXPECT_STREQ(files.triax, "C:/x/t1.triax.txt");
    EXPECT_STREQ(files.matlab, "C:/x/t1.matlab.txt");
    EXPECT_STREQ(files.sig, "C:/x/t1.SIG.TXT");
    EXPECT_STREQ(files.post, "C:/x/t1.post.res");
    char name[max_path];
    // Uses the base name kept by derive_file_names, which must have succeeded first. The number is
    // padded to three digits and grows beyond them when needed, as 1234 shows.
    report_name(7, name, sizeof name);
    EXPECT_STREQ(name, "C:/x/t1.007.OUT.DAT");
    report_name(57, name, sizeof name);
    EXPECT_STREQ(name, "C:/x/t1.057.OUT.DAT");
    report_name(1234, name, sizeof name);
    EXPECT_STREQ(name, "C:/x/t1.1234.OUT.DAT");
}

TEST(RunFiles, BaseNameTooLongIsRefusedWithoutTouchingTheNames) {
    ASSERT_TRUE(derive_file_names("keep"));
    // The longest report suffix, ".2147483647.OUT.DAT", has 19 characters, and the closing null
    // makes 20. A base of max_path - 20 thus fills the buffer exactly, and one character more must
    // be refused.
    const std::string longest_fitting(max_path - 20, 'a');
    const std::string too_long(max_path - 19, 'a');
    EXPECT_FALSE(derive_file_names(too_long.c_str()));
    // The refusal comes before any name is changed, so the names derived from "keep" remain
    // usable.
    EXPECT_STREQ(files.inp, "keep.INP");
    ASSERT_TRUE(derive_file_names(longest_fitting.c_str()));
    char name[max_path];
    report_name(2147483647, name, sizeof name);
    EXPECT_EQ(std::string(name), longest_fitting + ".2147483647.OUT.DAT");
}

} // namespace
} // namespace kestrin
