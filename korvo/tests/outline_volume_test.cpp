// The specimen's outer surface: which mesh nodes form it, and the volume
// change that the monitored displacements of those nodes give.
#include "korvo_error.h"
#include "outline_volume.h"
#include "test_files.h"
#include "volumetric_strain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using korvo_test::TempDir;
using korvo_test::write_file;

constexpr double H = 0.076, R = 0.019; // m

// One four-node element: axis base, axis top, outer top, outer base.
const char* one_q4 = "4\n0.0 0.0\n0.0 7.6E-002\n1.9E-002 7.6E-002\n1.9E-002 0.0\n"
                     "1\n4 0 1 2 3\n3\n0 0.0 0.0\n1 0.0 20.0\n3 20.0 0.0\n";
// Two stacked: the outer surface is nodes 5 (base), 4 (mid-height), 3 (top).
const char* two_q4 = "6\n0.0 0.0\n0.0 3.8E-002\n0.0 7.6E-002\n1.9E-002 7.6E-002\n1.9E-002 3.8E-002\n"
                     "1.9E-002 0.0\n2\n4 0 1 4 5\n4 1 2 3 4\n2\n0 0.0 0.0\n5 20.0 0.0\n";
// A tapered element: the top is narrower than the base.
const char* tapered = "4\n0.0 0.0\n0.0 7.6E-002\n1.5E-002 7.6E-002\n1.9E-002 0.0\n"
                      "1\n4 0 1 2 3\n0\n";

TEST(SpecimenOutline, NodesOnTheOuterRadiusFromBaseToTop) {
    struct Case {
        const char* what;
        const char* mesh;
        std::vector<int> monitored;
        std::vector<int> outline;     // expected, base to top
        std::vector<int> unmonitored; // expected
        const char* note;             // a piece of the note, "" for none
    };
    const Case cases[] = {
        {"one Q4, both outer corners monitored", one_q4, {2, 3}, {3, 2}, {}, ""},
        {"one Q4, the top corner alone", one_q4, {2}, {3, 2}, {3}, "node 3 of the outer surface"},
        {"two Q4, the whole outer side", two_q4, {3, 4, 5}, {5, 4, 3}, {}, ""},
        {"two Q4, the mid-height node missing", two_q4, {3, 5}, {5, 4, 3}, {4}, "add it to the monitored"},
        {"two Q4, the top corner alone", two_q4, {3}, {5, 4, 3}, {5, 4}, "nodes 5 and 4"},
        {"tapered: no outer radius from base to top", tapered, {2, 3}, {}, {}, "does not reach"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        write_file(dir / "t.MSH.INP", c.mesh);
        korvo::SpecimenOutline outline;
        ASSERT_TRUE(korvo::read_specimen_outline(dir / "t.MSH.INP", c.monitored, outline)) << c.what;
        std::vector<int> found;
        for (const auto& node : outline.nodes) found.push_back(node.node);
        EXPECT_EQ(found, c.outline) << c.what;
        EXPECT_EQ(outline.unmonitored, c.unmonitored) << c.what;
        const std::string note = korvo::outline_note(outline, dir / "t.MSH.INP", "t.INP");
        EXPECT_EQ(korvo::outline_is_monitored(outline), std::string(c.note).empty()) << c.what;
        if (std::string(c.note).empty()) {
            EXPECT_EQ(note, "") << c.what;
        } else {
            EXPECT_NE(note.find(c.note), std::string::npos) << c.what << ": " << note;
            EXPECT_NE(note.find(dir / "t.MSH.INP"), std::string::npos) << c.what << ": " << note;
        }
    }
    korvo::SpecimenOutline missing;
    EXPECT_FALSE(korvo::read_specimen_outline(dir / "none.MSH.INP", {2}, missing));
}

korvo::SpecimenOutline stacked_outline() {
    TempDir dir;
    write_file(dir / "t.MSH.INP", two_q4);
    korvo::SpecimenOutline outline;
    korvo::read_specimen_outline(dir / "t.MSH.INP", {3, 4, 5}, outline);
    return outline;
}

// Volume of the displaced two-frustum barrel whose base and top radii are
// R + a, mid-height radius R + a + b, height H + dh (the base held).
double barrel_volume(double a, double b, double dh) {
    const double r1 = R + a, r2 = R + a + b, h = (H + dh) / 2.0;
    return 2.0 * M_PI * h / 3.0 * (r1 * r1 + r1 * r2 + r2 * r2);
}

// On a uniform cylinder the outline gives the corner's eps_a + 2 eps_r; on a
// bulging one it gives the displaced shape's volume change, which the
// corner misses: the closed form of the barrel's volume, taken at
// displacements small enough for the first order to hold to 1e-5, and the
// first-order closed form -(dh/H + 2 (a + b/2)/R) at any size.
TEST(SpecimenOutline, VolumeChangeOfTheDisplacedOutline) {
    const korvo::SpecimenOutline outline = stacked_outline();
    ASSERT_EQ(outline.nodes.size(), 3u);
    struct Case {
        const char* what;
        double a, b, dh; // m
    };
    const Case cases[] = {
        {"uniform, dilating", 1.9e-4, 0.0, -7.6e-4},
        {"uniform, isotropic compression", -1.9e-5, 0.0, -7.6e-5},
        {"barrel, bulging at mid-height", 5.0e-5, 3.0e-4, -7.6e-4},
        {"hourglass, necking at mid-height", 5.0e-5, -2.0e-4, -7.6e-4},
    };
    for (const Case& c : cases) {
        const std::vector<std::pair<double, double>> u = {{c.a, 0.0}, {c.a + c.b, c.dh / 2.0}, {c.a, c.dh}};
        const double outline_ev = korvo::outline_volumetric_strain_percent(outline, u);
        const double corner_ev = korvo::volumetric_strain_percent(c.a, c.dh, H * 1000.0, R * 1000.0);
        EXPECT_NEAR(outline_ev, -(c.dh / H + 2.0 * (c.a + c.b / 2.0) / R) * 100.0, 1e-12) << c.what;

        const double scale = 1e-4; // a strain of about 1e-6
        const std::vector<std::pair<double, double>> small = {
            {scale * c.a, 0.0}, {scale * (c.a + c.b), scale * c.dh / 2.0}, {scale * c.a, scale * c.dh}};
        const double v0 = barrel_volume(0.0, 0.0, 0.0);
        const double closed = -(barrel_volume(scale * c.a, scale * c.b, scale * c.dh) - v0) / v0 * 100.0;
        EXPECT_NEAR(korvo::outline_volumetric_strain_percent(outline, small), closed,
                    1e-5 * std::fabs(closed))
            << c.what;
        EXPECT_NEAR(korvo::outline_volume({{R, 0.0}, {R, H / 2.0}, {R, H}}), M_PI * R * R * H, 1e-18);
        if (c.b == 0.0)
            EXPECT_NEAR(outline_ev, corner_ev, 1e-12) << c.what;
        else // the corner sees a uniform cylinder of the corner's radius
            EXPECT_GT(std::fabs(outline_ev - corner_ev), 0.1) << c.what;
    }
}

std::string monitor_line(int increment, double ur, double uz) {
    char text[160];
    std::snprintf(text, sizeof text, "inc: %5d  u(act).x: %E  u(act).y: %E  u(inc).x: 0.000000E+000\n",
                  increment, ur, uz);
    return text;
}

// The simulated volumetric strain of a run from the monitor files of the
// outline's nodes beside the first one, each holding an earlier run's lines
// before this run's; with the outline not all monitored, from the first
// node as before.
TEST(SpecimenOutline, SimulatedVolumetricStrainFromTheMonitorFiles) {
    TempDir dir;
    auto state = std::make_unique<korvo::KorvoState>();
    korvo::KorvoState& s = *state;
    s.names.FEMname = "t";
    s.h = H * 1000.0;
    s.r = R * 1000.0;
    s.maxResults = 2;
    s.Outline = stacked_outline();
    // Row 1 uniform, row 2 bulging at mid-height by b = 3e-4 m.
    const double a[2] = {1.0e-5, 5.0e-5}, b[2] = {0.0, 3.0e-4}, dh[2] = {-7.6e-5, -7.6e-4};
    std::string top, mid, base;
    for (int inc = 1; inc <= 3; ++inc) { // the earlier run: nonsense displacements
        top += monitor_line(inc, 1.0, 1.0);
        mid += monitor_line(inc, 1.0, 1.0);
        base += monitor_line(inc, 1.0, 1.0);
    }
    for (int g = 0; g < 2; ++g) {
        top += monitor_line(g + 1, a[g], dh[g]);
        mid += monitor_line(g + 1, a[g] + b[g], dh[g] / 2.0);
        base += monitor_line(g + 1, a[g], 0.0);
    }
    write_file(dir / "t.3.TXT", top);
    write_file(dir / "t.4.TXT", mid);
    write_file(dir / "t.5.TXT", base);
    korvo::read_simulated_volumetric(s, dir / "t.3.TXT");
    for (int g = 0; g < 2; ++g) {
        // %E keeps seven digits.
        const double expected = -(dh[g] / H + 2.0 * (a[g] + b[g] / 2.0) / R) * 100.0;
        EXPECT_NEAR(s.SimulatedVolumetric[static_cast<std::size_t>(g + 1)], expected,
                    1e-6 * std::fabs(expected))
            << "row " << g + 1;
    }
    // The mid-height node unmonitored: the first node's corner figure.
    s.Outline.unmonitored = {4};
    korvo::read_simulated_volumetric(s, dir / "t.3.TXT");
    EXPECT_NEAR(s.SimulatedVolumetric[2],
                korvo::volumetric_strain_percent(a[1], dh[1], H * 1000.0, R * 1000.0), 1e-9);
    // A missing outline file is named.
    s.Outline.unmonitored.clear();
    std::filesystem::remove(dir / "t.4.TXT");
    try {
        korvo::read_simulated_volumetric(s, dir / "t.3.TXT");
        ADD_FAILURE() << "read without the mid-height node's file";
    } catch (const korvo::KorvoError& error) {
        EXPECT_NE(std::string(error.what()).find(dir / "t.4.TXT"), std::string::npos) << error.what();
    }
}

// A monitor file that every run appends to grows long: its last lines are
// read from its end, and a fault there still names the file's own line.
TEST(SpecimenOutline, LastLinesOfALongMonitorFile) {
    TempDir dir;
    std::string text;
    for (int inc = 1; inc <= 3000; ++inc) text += monitor_line(inc, inc * 1e-9, -inc * 1e-8);
    write_file(dir / "m.TXT", text);
    const auto last = korvo::read_last_monitor_displacements(dir / "m.TXT", 2);
    ASSERT_EQ(last.size(), 2u);
    EXPECT_DOUBLE_EQ(last[0].first, 2999e-9);
    EXPECT_DOUBLE_EQ(last[1].second, -3000e-8);
    EXPECT_EQ(korvo::read_last_monitor_displacements(dir / "m.TXT", 3000).size(), 3000u);
    write_file(dir / "m.TXT", text + "inc: 3001  u(act).x: abc\n" + monitor_line(3002, 0.0, 0.0));
    try {
        korvo::read_last_monitor_displacements(dir / "m.TXT", 2);
        ADD_FAILURE() << "accepted a broken line";
    } catch (const korvo::KorvoError& error) {
        EXPECT_NE(std::string(error.what()).find("line 3001"), std::string::npos) << error.what();
    }
    try {
        korvo::read_last_monitor_displacements(dir / "m.TXT", 5000);
        ADD_FAILURE() << "read more lines than the file holds";
    } catch (const korvo::KorvoError& error) {
        EXPECT_NE(std::string(error.what()).find(dir / "m.TXT"), std::string::npos) << error.what();
    }
}

} // namespace
