// The mesh file: nodes, a single eight-node element and its constraints; the
// nodal self weight from the material under each node; the element material
// averaged over its nodes or looked up at its centre, then strength-reduced;
// and every rejection status with its reason.
#include "elements/element_kinds.h"
#include "io/console_problems.h"
#include "io/mesh_file.h"
#include "io_test_support.h"
#include "model/model_store.h"

#include <cmath>
#include <cstring>

namespace kestrin {
namespace {

constexpr double pi = 3.14159265358979323846;

// One Q8 over r in [0.005, 0.045] m, z in [0.005, 0.085] m, listed clockwise
// (r to the right, z upward) from the bottom corner on the inner side.
const char* const q8_nodes = "8\n"
                             "0.005 0.005\n0.005 0.045\n0.005 0.085\n0.025 0.085\n"
                             "0.045 0.085\n0.045 0.045\n0.045 0.005\n0.025 0.005\n";
// The count of elements, then the type code 8 and eight node numbers counted from 0. Corners and
// mid-side nodes alternate: 0, 2, 4, 6 are corners.
const char* const q8_element = "1\n8 0 1 2 3 4 5 6 7\n";
// Each line gives a node, its r value and its z value. Nodes 0, 7 and 6 form the lower edge at z =
// 0.005.
const char* const q8_constraints = "3\n0 20.0 0.0\n7 20.0 0.0\n6 20.0 0.0\n";

// Builds a set whose strengths differ between the initial, peak and residual stage, so that a
// mix-up of fields shows. With phi = 36 and c = 8 the angles are 31, 36 and 34 degrees and the
// cohesions 8, 16 and 4.
material_record material(double rho, double E, double phi, double c) {
    material_record m{};
    m[mat_rho] = rho;
    m[mat_E] = E;
    m[mat_nu] = 0.3;
    m[mat_Kw] = 100.0;
    for (int f : {mat_kc1, mat_kf1}) m[f] = 0.005;
    for (int f : {mat_kc2, mat_kf2}) m[f] = 0.01;
    for (int f : {mat_kc3, mat_kf3}) m[f] = 0.02;
    m[mat_c0] = c;
    m[mat_cp] = 2.0 * c;
    m[mat_cr] = 0.5 * c;
    m[mat_phi0] = phi - 5.0;
    m[mat_phip] = phi;
    m[mat_phir] = phi - 2.0;
    m[mat_psif] = 0.5;
    m[mat_psir] = 4.0;
    return m;
}

// Stands in for the main input and the bitmap, which read_mesh relies on: settings, material sets
// with their defined flags, and the pixel map must be in the model before a mesh is read.
class Mesh : public test::ScratchFolder {
  protected:
    void SetUp() override {
        test::ScratchFolder::SetUp();
        reset_model();
        model.settings = run_settings{};
        model.settings.RedFactor = 1.0;
        // With 1 the element material is averaged over the nodes; with 0 it is the set under the
        // element centre. Tests that need the lookup switch to 0 before reading.
        model.settings.MatIdent = 1;
        model.settings.ConsStress = -100.0;
        model.monitor_count = 0;
        for (material_record& m : model.materials) m = material_record{};
        // Whether a set may be used depends on these flags, so a test that needs another set must
        // raise its flag as well as fill its record.
        for (bool& defined : model.material_defined) defined = false;
        model.materials[1] = material(1.8, 10000.0, 30.0, 4.0);
        model.materials[2] = material(2.0, 20000.0, 36.0, 8.0);
        model.material_defined[1] = model.material_defined[2] = true;
        // An 8 x 16 map (8 cm x 16 cm) of material 2.
        model.bmp_width = 8;
        model.bmp_height = 16;
        for (int i = 0; i < 128; ++i) model.bmp_pixels[i] = 2;
    }
    // Rows count upward from the base and columns outward from the axis, one centimetre each. Row
    // 4, column 2 is index 4 x 8 + 2 = 34 and covers the element centre. bmp_width must be set
    // first.
    void paint(int row, int col, unsigned char set) { model.bmp_pixels[row * model.bmp_width + col] = set; }
    int read(const std::string& text) {
        test::write_text(path("t.MSH.INP"), text);
        return read_mesh(path("t.MSH.INP").c_str());
    }
    int read_q8() { return read(std::string(q8_nodes) + q8_element + q8_constraints); }
};

TEST_F(Mesh, SingleQ8ReadsWithItsCounts) {
    ASSERT_EQ(read_q8(), msh_ok) << read_problem();
    EXPECT_EQ(model.node_count, 8);
    EXPECT_EQ(model.dof_count, 16);
    EXPECT_EQ(model.element_count, 1);
    EXPECT_EQ(model.gauss_point_count, 9);
    EXPECT_EQ(model.elements[0].type, kind_Q8);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(model.elements[0].nodes[k], k);
    ASSERT_EQ(model.constraint_count, 3);
    EXPECT_EQ(model.constraints[1].node, 7);
    EXPECT_DOUBLE_EQ(model.constraints[1].value_r, 20.0);
    EXPECT_DOUBLE_EQ(model.node_xy[4][0], 0.045);
    EXPECT_DOUBLE_EQ(model.node_xy[4][1], 0.085);
    EXPECT_DOUBLE_EQ(model.elements[0].gp_stress[8][0], -100.0); // initial consolidation stress
}

TEST_F(Mesh, WindowsFileReadsLikeItsUnixTwin) {
    ASSERT_EQ(read_q8(), msh_ok) << read_problem();
    const model_store unix_copy = model;
    std::string text = std::string(q8_nodes) + q8_element + q8_constraints;
    // The replacement does not contain "0.005", so searching on from the same position cannot find
    // it again and the loop ends.
    for (std::size_t at = text.find("0.005"); at != std::string::npos; at = text.find("0.005", at)) {
        text.replace(at, 5, "5.000000E-003");
    }
    // The search resumes two characters on, behind the inserted pair. One character on, it would
    // find the same line feed again and never finish.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) {
        text.replace(at, 1, "\r\n");
    }
    // Results left from the first reading could otherwise pass for those of the second.
    reset_model();
    ASSERT_EQ(read(text), msh_ok) << read_problem();
    // The comparison is by bytes, so both spellings of a number must give the same double down to
    // the last bit.
    EXPECT_EQ(std::memcmp(unix_copy.node_xy, model.node_xy, sizeof model.node_xy), 0);
    EXPECT_EQ(std::memcmp(unix_copy.f_act, model.f_act, sizeof model.f_act), 0);
    EXPECT_EQ(std::memcmp(&unix_copy.elements[0].mat, &model.elements[0].mat, sizeof(material_record)), 0);
    EXPECT_EQ(model.constraint_count, unix_copy.constraint_count);
}

TEST_F(Mesh, SelfWeightSumsToTheWeightOfTheRingPerRadian) {
    ASSERT_EQ(read_q8(), msh_ok) << read_problem();
    // Integral of r dA over the section: (0.045^2 - 0.005^2) / 2 x 0.08 = 8e-5 m^3 per radian.
    const double expected = -2.0 * 9.81 * 8.0e-5;
    double sum_z = 0.0;
    // Forces are stored as r, z pairs: index 2n must stay exactly zero, since weight acts
    // downward, and index 2n + 1 is summed. The sum must come to -2.0 x 9.81 x 8e-5 = -1.5696e-3.
    for (int n = 0; n < 8; ++n) {
        EXPECT_EQ(model.f_act[2 * n], 0.0) << "radial force at node " << n;
        sum_z += model.f_act[2 * n + 1];
    }
    EXPECT_NEAR(sum_z, expected, 1e-12 * std::fabs(expected) * 100);
}

TEST_F(Mesh, SelfWeightTakesTheMaterialUnderEachNode) {
    // Nodes 4, 5, 6 (r = 0.045) stand on material 1, whatever the element material is.
    for (int row = 0; row < 16; ++row) paint(row, 4, 1);
    // The centre stays on material 2, so the element as a whole gets that set. A weight taken from
    // the element material would miss the lighter outer nodes.
    model.settings.MatIdent = 0;
    ASSERT_EQ(read_q8(), msh_ok) << read_problem();
    double expected = 0.0;
    // element_node_volume counts the element's nodes from 1, so k = 5 to 7 are nodes 4 to 6. It
    // needs element 0 in the model, hence the call after the reading.
    for (int k = 1; k <= 8; ++k)
        expected += element_node_volume(0, k) * (k >= 5 && k <= 7 ? 1.8 : 2.0) * -9.81;
    double sum_z = 0.0;
    for (int n = 0; n < 8; ++n) sum_z += model.f_act[2 * n + 1];
    EXPECT_NEAR(sum_z, expected, 1e-15);
    EXPECT_GT(sum_z, -2.0 * 9.81 * 8.0e-5); // lighter than all of material 2
}

TEST_F(Mesh, AveragingOverNodesOfOneMaterialGivesThatMaterialWithoutDensity) {
    ASSERT_EQ(read_q8(), msh_ok) << read_problem();
    const material_record& m = model.elements[0].mat;
    // The element record carries no density: the weight has already gone into the nodal forces,
    // taken from the set under each node. The comparison below therefore starts at the modulus.
    EXPECT_EQ(m[mat_rho], 0.0);
    for (int f = mat_E; f < material_field_count; ++f) {
        EXPECT_NEAR(m[f], model.materials[2][f], 1e-12 * std::fabs(model.materials[2][f])) << "field " << f;
    }
}

// Compares the averaged modulus with one worked out from the node volumes. Equal weights would
// give 3/8 x 10000 + 5/8 x 20000 = 16250; the last check makes sure that the volume share is at
// least 0.05 away, which is 500 in the modulus.
TEST_F(Mesh, AveragingWeightsEachNodeByItsVolume) {
    for (int row = 0; row < 16; ++row) paint(row, 4, 1); // outer nodes 4, 5, 6 on material 1
    ASSERT_EQ(read_q8(), msh_ok) << read_problem();
    double w_outer = 0.0, w_all = 0.0;
    for (int k = 1; k <= 8; ++k) {
        const double w = element_node_volume(0, k);
        w_all += w;
        if (k >= 5 && k <= 7) w_outer += w;
    }
    const double share = w_outer / w_all;
    EXPECT_NEAR(model.elements[0].mat[mat_E], share * 10000.0 + (1.0 - share) * 20000.0, 1e-8);
    // A plain count of nodes (3 of 8) would give a clearly different modulus.
    EXPECT_GT(std::fabs(share - 3.0 / 8.0), 0.05);
}

// None of the nodes lies on the painted pixel, so averaging would give 20000. A modulus of 10000
// can come just from the lookup at the centre.
TEST_F(Mesh, CentreLookupTakesTheSetUnderTheCentre) {
    model.settings.MatIdent = 0;
    paint(4, 2, 1); // the centre (0.025, 0.045) lies in row 4, column 2
    ASSERT_EQ(read_q8(), msh_ok) << read_problem();
    EXPECT_DOUBLE_EQ(model.elements[0].mat[mat_E], 10000.0);
    EXPECT_EQ(model.elements[0].mat[mat_rho], 0.0);
}

TEST_F(Mesh, StrengthReductionDividesTangentsAndCohesions) {
    // Set to 30 degrees to allow a check against a fixed number. The other angles keep the values
    // derived from 36 degrees, hence 31, 34 and 4 below.
    model.materials[2][mat_phip] = 30.0;
    model.settings.RedFactor = 2.0;
    ASSERT_EQ(read_q8(), msh_ok) << read_problem();
    const material_record& m = model.elements[0].mat;
    EXPECT_NEAR(m[mat_phip], 16.102113751, 1e-8); // atan(tan 30 deg / 2)
    // The tangent is divided, not the angle: 31 degrees becomes about 16.72, where halving the
    // angle would give 15.5.
    EXPECT_NEAR(m[mat_phi0], std::atan(std::tan(31.0 * pi / 180.0) / 2.0) * 180.0 / pi, 1e-9);
    EXPECT_NEAR(m[mat_phir], std::atan(std::tan(34.0 * pi / 180.0) / 2.0) * 180.0 / pi, 1e-9);
    EXPECT_NEAR(m[mat_psir], std::atan(std::tan(4.0 * pi / 180.0) / 2.0) * 180.0 / pi, 1e-9);
    EXPECT_NEAR(m[mat_c0], 4.0, 1e-12);
    EXPECT_NEAR(m[mat_cp], 8.0, 1e-12);
    EXPECT_NEAR(m[mat_cr], 2.0, 1e-12);
    // Stiffness, dilatancy factor and thresholds are not reduced.
    EXPECT_NEAR(m[mat_E], 20000.0, 1e-8);
    EXPECT_NEAR(m[mat_psif], 0.5, 1e-14);
    EXPECT_NEAR(m[mat_kf2], 0.01, 1e-16);
}

TEST_F(Mesh, ReductionFactorOneKeepsStrengths) {
    ASSERT_EQ(read_q8(), msh_ok) << read_problem();
    EXPECT_NEAR(model.elements[0].mat[mat_phip], 36.0, 1e-12);
    EXPECT_NEAR(model.elements[0].mat[mat_cp], 16.0, 1e-12);
}

// Fills nodes, elements and constraints to the largest counts accepted; the next test goes one
// beyond each with 13, 5 and 11.
TEST_F(Mesh, CapacitiesAreAcceptedUpToTheirLimits) {
    // 12 nodes (24 unknowns), 4 elements, 10 constraints.
    std::string text = "12\n";
    // Drops the "8" and its newline, so the eight coordinate lines follow the new count of 12.
    text += std::string(q8_nodes).substr(2);
    // Nodes 8 to 11 belong to no element and are still accepted, and nodes 8 and 9 may even be
    // constrained.
    text += "0.01 0.1\n0.02 0.1\n0.03 0.1\n0.04 0.1\n";
    text += "4\n";
    // The four elements share the same nodes, since overlap is no ground for rejection. Nine Gauss
    // points each give 36.
    for (int e = 0; e < 4; ++e) text += "8 0 1 2 3 4 5 6 7\n";
    text += "10\n";
    for (int n = 0; n < 10; ++n) text += std::to_string(n) + " 20.0 0.0\n";
    ASSERT_EQ(read(text), msh_ok) << read_problem();
    EXPECT_EQ(model.dof_count, 24);
    EXPECT_EQ(model.element_count, 4);
    EXPECT_EQ(model.gauss_point_count, 36);
    EXPECT_EQ(model.constraint_count, 10);
}

// Each fault alone, its status and the words its reason must contain.
TEST_F(Mesh, RejectionsGiveTheirStatusAndReason) {
    struct rejection {
        std::string text;
        int status;
        const char* reason_mentions;
    };
    std::string thirteen_nodes = "13\n";
    for (int i = 0; i < 13; ++i) thirteen_nodes += "0.01 0.01\n";
    std::string eleven_constraints = "11\n";
    for (int i = 0; i < 11; ++i) eleven_constraints += "0 0.0 0.0\n";
    // Blanks instead of element lines: the count must be refused before an element is read,
    // otherwise the status would be msh_unreadable.
    const std::string five_elements = "5\n" + std::string(5, ' ');
    // Keeps node 0 in front and reverses the other seven, which turns the clockwise order round.
    const std::string anticlockwise = "1\n8 0 7 6 5 4 3 2 1\n";
    const rejection cases[] = {
        {thirteen_nodes, msh_too_many_nodes, "13 nodes"},
        {std::string(q8_nodes) + five_elements, msh_too_many_elements, "5 elements"},
        {std::string(q8_nodes) + q8_element + eleven_constraints, msh_too_many_constraints, "11 constrained"},
        {std::string(q8_nodes) + "1\n7 0 1 2 3 4 5 6\n", msh_unknown_element_type, "type code 7"},
        {std::string(q8_nodes) + "1\n8 0 1 2 3 4 5 6 8\n", msh_node_outside_mesh, "node 8"},
        {std::string(q8_nodes) + "1\n8 0 1 2 -3 4 5 6 7\n", msh_node_outside_mesh, "node -3"},
        {std::string(q8_nodes) + q8_element + "1\n9 0.0 0.0\n", msh_node_outside_mesh, "node 9"},
        {std::string(q8_nodes) + anticlockwise + q8_constraints, msh_inverted_element, "element 1"},
        {std::string(q8_nodes) + q8_element + "2\n0 0.0 0.0\n", msh_unreadable, "end of file"},
        {std::string(q8_nodes) + "1\n8 0 1 2 x 4 5 6 7\n", msh_unreadable, "line 11"},
        {"8\n0.005 0.005\n", msh_unreadable, "node coordinate"},
        {"8\n0.005 nan\n", msh_unreadable, "node 0 has a coordinate that is not a finite number"},
        {"8\ninf 0.005\n", msh_unreadable, "node 0 has a coordinate that is not a finite number"},
        {std::string(q8_nodes) + q8_element + "1\n7 nan 0.0\n", msh_unreadable, "node 7 holds a value"},
    };
    for (const rejection& c : cases) {
        reset_model();
        EXPECT_EQ(read(c.text), c.status) << c.text;
        const std::string reason = read_problem();
        EXPECT_NE(reason.find(c.reason_mentions), std::string::npos) << reason;
    }
}

TEST_F(Mesh, MaterialOutsideTheTableIsRejected) {
    // A pixel can hold values up to 255, so it has to be checked before it serves as an index into
    // the table.
    paint(0, 0, 60); // under node 0; the table holds sets 0..49
    EXPECT_EQ(read_q8(), msh_material_outside);
    EXPECT_NE(std::string(read_problem()).find("material set 60"), std::string::npos);
}

// A bitmap smaller than the mesh, or a colour the main input has no set
// for, puts a node or an element centre on an all-zero material record.
TEST_F(Mesh, PointOnASetTheMainInputDoesNotDefineIsRejected) {
    // Covers both ways of choosing a material: the first two cases put a node on an undefined set
    // while averaging, the third puts the centre there with the lookup. The reason must name the
    // point and the set.
    struct Case {
        const char* what;
        int mat_ident;
        int row, col;
        unsigned char set;
        const char* reason;
    };
    const Case cases[] = {
        {"node 0 on set 0", 1, 0, 0, 0,
         "element 1: a node (0.005, 0.005) falls on material set 0, which the main "
         "input does not define."},
        {"top node on set 3", 1, 8, 0, 3, "element 1: a node (0.005, 0.085) falls on material set 3"},
        {"centre on set 0", 0, 4, 2, 0, "element 1: its centre (0.025, 0.045) falls on material set 0"},
    };
    for (const Case& c : cases) {
        // Wipes the pixel painted by the case before, which would otherwise be reported again.
        for (int i = 0; i < 128; ++i) model.bmp_pixels[i] = 2;
        model.settings.MatIdent = c.mat_ident;
        paint(c.row, c.col, c.set);
        // Clears the mesh of the previous reading but leaves the map and the settings, so it may
        // follow the painting.
        reset_model();
        EXPECT_EQ(read_q8(), msh_material_outside) << c.what;
        EXPECT_NE(std::string(read_problem()).find(std::string("t.MSH.INP: ") + c.reason), std::string::npos)
            << c.what << ": " << read_problem();
    }
    // The same points on a defined set read.
    for (int i = 0; i < 128; ++i) model.bmp_pixels[i] = 2;
    // MatIdent is still 0 from the last case, so here set 1 counts for the weight at node 0, while
    // the element takes set 2 from its centre.
    paint(0, 0, 1);
    reset_model();
    EXPECT_EQ(read_q8(), msh_ok) << read_problem();
}

TEST_F(Mesh, MonitoredNodeMustBeInTheMesh) {
    model.monitor_count = 2;
    model.monitor_nodes[0] = 4;
    // Monitored nodes count from 0, so 8 is the first beyond the eight nodes. Node 4 is valid, and
    // the reason must name the second entry.
    model.monitor_nodes[1] = 8;
    EXPECT_EQ(read_q8(), msh_monitor_outside);
    EXPECT_NE(std::string(read_problem()).find("monitored node 8"), std::string::npos);
}

// The factor divides tangents and cohesions, so zero or less has no meaning. The main input
// refuses zero too; this check also covers a setting placed in the model directly.
TEST_F(Mesh, NonPositiveReductionFactorIsRejected) {
    model.settings.RedFactor = 0.0;
    EXPECT_EQ(read_q8(), msh_bad_reduction);
    model.settings.RedFactor = -1.0;
    EXPECT_EQ(read_q8(), msh_bad_reduction);
}

TEST_F(Mesh, MissingFileAndStatusLines) {
    EXPECT_EQ(read_mesh(path("absent.MSH.INP").c_str()), msh_cannot_open);
    // The status lines carry their own newline, so a caller prints them as they are.
    EXPECT_STREQ(mesh_status_line(msh_cannot_open), "Cannot open MSH file!\n");
    EXPECT_STREQ(mesh_status_line(msh_too_many_nodes), "Too many nodes!\n");
    EXPECT_STREQ(mesh_status_line(msh_too_many_elements), "Too many elements!\n");
    EXPECT_STREQ(mesh_status_line(msh_too_many_constraints), "Too many nodes constrained!\n");
}

} // namespace
} // namespace kestrin
