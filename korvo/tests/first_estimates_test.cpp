// First estimates on synthetic curves whose true values follow in closed form,
// and the search ranges built from them.
#include "experimental_file.h"
#include "first_estimates.h"
#include "korvo_error.h"
#include "new_test.h"
#include "test_files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

namespace {

using korvo::CurvePoint;
using korvo::FirstEstimates;
using korvo_test::TempDir;

constexpr double deg = 180.0 / 3.14159265358979323846;

// A drained test at constant s3: the deviator a Kondner hyperbola
// q = eps / (a + b eps) (eps as a fraction) up to the peak strain, then
// falling linearly to q_end at the levelling strain and constant after.
// Volumetric strain: contraction at rate 0.2 up to 1 %, dilation at rate
// `rate` up to 8 %, then constant volume.
struct DrainedCurve {
    double s3 = 100.0;
    double initial_tangent_kpa = 40000.0; // 1 / a
    double q_ultimate = 600.0;            // 1 / b
    double peak_strain = 6.0;             // [%]
    double level_strain = 16.0;           // [%]
    double q_end = 250.0;
    double rate = 0.8;
    double last_strain = 20.0;
    int rows = 1001;

    double hyperbola(double strain_percent) const {
        const double e = strain_percent / 100.0;
        return e / (1.0 / initial_tangent_kpa + e / q_ultimate);
    }
    double q(double strain) const {
        const double q_peak = hyperbola(peak_strain);
        if (strain <= peak_strain) return hyperbola(strain);
        if (strain <= level_strain)
            return q_peak + (q_end - q_peak) * (strain - peak_strain) / (level_strain - peak_strain);
        return q_end;
    }
    double ev(double strain) const {
        if (strain <= 1.0) return 0.2 * strain;
        return 0.2 - rate * (std::min(strain, 8.0) - 1.0);
    }
    std::vector<CurvePoint> curve() const {
        std::vector<CurvePoint> points;
        for (int i = 0; i < rows; ++i) {
            const double strain = last_strain * i / (rows - 1);
            CurvePoint p;
            p.e1 = strain;
            p.ev = ev(strain);
            p.s3 = s3;
            p.s1 = s3 + q(strain);
            points.push_back(p);
        }
        return points;
    }
};

TEST(FirstEstimates, DrainedCurveGivesItsClosedForms) {
    const DrainedCurve c;
    const FirstEstimates e = korvo::first_estimates(c.curve(), false, "synthetic");
    const double q_peak = c.hyperbola(c.peak_strain);
    const double peak_ratio = (c.s3 + q_peak) / c.s3, end_ratio = (c.s3 + c.q_end) / c.s3;
    // Angles: sin phi = (R - 1) / (R + 1); the peak is smoothed over 5 rows
    // of 0.02 % either side, which lowers it by less than 0.1 deg.
    EXPECT_NEAR(e.phi_peak, std::asin((peak_ratio - 1) / (peak_ratio + 1)) * deg, 0.1);
    EXPECT_NEAR(e.phi_end, std::asin((end_ratio - 1) / (end_ratio + 1)) * deg, 1e-9);
    EXPECT_TRUE(e.has_peak);
    EXPECT_NEAR(e.strain_peak, c.peak_strain, 0.1);
    // Levelling: 90 % of the linear fall from the peak to the end.
    EXPECT_NEAR(e.strain_level, c.peak_strain + 0.9 * (c.level_strain - c.peak_strain), 0.1);
    // The deviator's peak, smoothed like the ratio: within 0.5 %.
    EXPECT_NEAR(e.q_peak, q_peak, 0.005 * q_peak);
    // E50: the hyperbola reaches q/2 at eps = a (q/2) / (1 - b q/2).
    const double half = q_peak / 2.0;
    const double e50_strain = (half / c.initial_tangent_kpa) / (1.0 - half / c.q_ultimate);
    EXPECT_NEAR(e.e50, half / e50_strain / 1000.0, 0.005 * half / e50_strain / 1000.0);
    // The initial tangent 1 / a is exact on a hyperbola.
    EXPECT_NEAR(e.e_initial, c.initial_tangent_kpa / 1000.0, 1e-6 * c.initial_tangent_kpa);
    // Dilatancy: the steady rate, and the angle of a Mohr-Coulomb potential
    // in triaxial compression, d = 2 sin psi / (1 - sin psi).
    EXPECT_NEAR(e.dilatancy_max, c.rate, 1e-6);
    const double sin_psi = std::sin(e.psi_max / deg);
    EXPECT_NEAR(2.0 * sin_psi / (1.0 - sin_psi), c.rate, 1e-9);
    EXPECT_NEAR(e.dilatancy_end, 0.0, 1e-9);
    EXPECT_NEAR(e.psi_end, 0.0, 1e-6);
    // Plastic strain at the peak: the elastic part q / Ei taken off.
    EXPECT_NEAR(e.plastic_peak, c.peak_strain - 100.0 * q_peak / c.initial_tangent_kpa, 0.1);
}

// Angles of ratios and rates as a table of cases from the closed forms.
TEST(FirstEstimates, AnglesOfRatiosAndRates) {
    struct Case {
        double ratio, phi, rate, psi;
    };
    // R = (1 + sin phi) / (1 - sin phi): 3 at 30 deg, 1 at 0; d = 2 s / (1 - s): 2 at 30 deg.
    const Case cases[] = {{1.0, 0.0, 0.0, 0.0},
                          {3.0, 30.0, 2.0, 30.0},
                          {(1 + std::sin(40 / deg)) / (1 - std::sin(40 / deg)), 40.0,
                           2 * std::sin(10 / deg) / (1 - std::sin(10 / deg)), 10.0},
                          {1.0, 0.0, -2 * std::sin(5 / deg) / (1 + std::sin(5 / deg)), -5.0}};
    for (const Case& c : cases) {
        EXPECT_NEAR(korvo::friction_angle_of_ratio(c.ratio), c.phi, 1e-9) << c.ratio;
        EXPECT_NEAR(korvo::dilatancy_angle_of_rate(c.rate), c.psi, 1e-9) << c.rate;
    }
}

// An undrained test: p' = p0 - k (2 e_pt e - e^2) falls to its smallest
// value at the phase transformation strain e_pt and rises after; q rises as
// a hyperbola. The total stresses stay at the cell pressure, the pore
// pressure carries the difference.
TEST(FirstEstimates, UndrainedPathGivesItsTurningPoint) {
    const double p0 = 300.0, k = 12.0, e_pt = 2.0, cell = 300.0;
    std::vector<CurvePoint> curve;
    for (int i = 0; i <= 800; ++i) {
        const double e = 8.0 * i / 800.0;
        const double p = p0 - k * (2.0 * e_pt * e - e * e), q = 500.0 * e / (1.0 + e);
        CurvePoint point;
        point.e1 = e;
        point.s3 = p - q / 3.0;
        point.s1 = p + 2.0 * q / 3.0;
        point.u = (cell + q / 3.0) - p; // total mean stress minus effective
        curve.push_back(point);
    }
    EXPECT_TRUE(korvo::looks_undrained(curve));
    const FirstEstimates e = korvo::first_estimates(curve, true, "synthetic");
    EXPECT_TRUE(e.has_phase_transformation);
    EXPECT_NEAR(e.pt_strain, e_pt, 0.02);
    // Smoothing over 4 rows of 0.01 % on either side raises the minimum of
    // the parabola by k h^2 / 3 at most, far below 0.01 kPa.
    EXPECT_NEAR(e.pt_p, p0 - k * e_pt * e_pt, 0.01);
    EXPECT_NEAR(e.pt_q, 500.0 * e_pt / (1.0 + e_pt), 0.05);
    EXPECT_NEAR(e.end_p, p0 - k * (2.0 * e_pt * 8.0 - 64.0), 1e-9);
    EXPECT_NEAR(e.end_q, 500.0 * 8.0 / 9.0, 1e-9);
    // Largest excess pore pressure: u = cell + q/3 - p' at its stationary
    // point, found on a fine grid of the closed form.
    double u_max = 0.0;
    for (int i = 0; i <= 80000; ++i) {
        const double x = 8.0 * i / 80000.0;
        u_max = std::max(u_max, 500.0 * x / (1.0 + x) / 3.0 + k * (2.0 * e_pt * x - x * x));
    }
    EXPECT_NEAR(e.u_excess_max, u_max, 0.01);
    EXPECT_NEAR(e.u_excess_min, std::min(0.0, curve.back().u - curve[0].u), 1e-9);
    // Its ranges: a dilatancy that may first contract and turns at the
    // phase transformation (hardening done by half its strain, the turn
    // from there to twice its strain), softening thresholds to 5 times the
    // last strain, and a phip that may lie well below the angle at the turn.
    korvo::ParameterRange r[18];
    korvo::ranges_from_estimates(e, false, r);
    EXPECT_EQ(r[16].min, -1.0);
    EXPECT_GT(r[16].max, 0.0);
    EXPECT_NEAR(r[6].max, 0.5 * e_pt, 0.01);
    EXPECT_NEAR(r[7].max, 2.0 * e_pt, 0.01);
    EXPECT_NEAR(r[12].max, 40.0, 0.01);
    // This path has a peak stress ratio: phip stays above phir. Without
    // one, phip is held at 0 (the friction hardens towards phir, which may
    // reach above the largest angle), its strain scale kf1 and the start of
    // the dilatancy's turn kf2 lie anywhere before kf3.
    ASSERT_TRUE(e.has_peak);
    EXPECT_GE(r[8].min, r[13].max);
    EXPECT_LE(r[6].max, r[7].min);
    FirstEstimates no_peak = e;
    no_peak.has_peak = false;
    korvo::ranges_from_estimates(no_peak, false, r);
    EXPECT_EQ(r[8].min, 0.0);
    EXPECT_EQ(r[8].max, 0.0);
    EXPECT_NEAR(r[13].max, e.phi_peak + 8.0, 0.05);
    EXPECT_LE(r[6].max, r[12].min);
    EXPECT_LE(r[7].max, r[12].min);
    // A path that falls to the end has no phase transformation.
    std::vector<CurvePoint> falling(curve.begin(), curve.begin() + 200);
    EXPECT_FALSE(korvo::first_estimates(falling, true, "synthetic").has_phase_transformation);
}

// Loose sand: the deviator rises as a Kondner hyperbola (initial tangent
// 40 MPa, asymptote 240 kPa) to a first peak of 150 kPa at 1 %, falls by
// `dip` to 2.5 %, then climbs to 400 kPa at 15 %. Where it falls by 5 % or
// more, the stiffness is read off the rise to that first peak: E50 is the
// hyperbola's secant to 75 kPa, 75 / e with e = 75 a / (1 - 75 b); a smaller
// dip is no first peak, and E50 then comes from the largest deviator.
TEST(FirstEstimates, StiffnessFromTheFirstPeakWhereTheDeviatorDipsAndClimbsLater) {
    const double a = 1.0 / 40000.0, b = 1.0 / 240.0;
    auto hyperbola = [&](double strain_percent) {
        const double e = strain_percent / 100.0;
        return e / (a + b * e);
    };
    struct Case {
        double dip;
        bool first_peak;
    };
    for (const Case c : {Case{0.15, true}, Case{0.08, true}, Case{0.02, false}}) {
        std::vector<CurvePoint> curve;
        for (int i = 0; i <= 1600; ++i) {
            const double e = 16.0 * i / 1600.0, low = 150.0 * (1.0 - c.dip);
            const double q = e <= 1.0    ? hyperbola(e)
                             : e <= 2.5  ? 150.0 + (low - 150.0) * (e - 1.0) / 1.5
                             : e <= 15.0 ? low + (400.0 - low) * (e - 2.5) / 12.5
                                         : 400.0;
            CurvePoint point;
            point.e1 = e;
            point.s3 = 100.0;
            point.s1 = 100.0 + q;
            curve.push_back(point);
        }
        const FirstEstimates e = korvo::first_estimates(curve, false, "loose");
        EXPECT_EQ(e.stiffness_from_first_peak, c.first_peak) << c.dip;
        EXPECT_NEAR(e.q_peak, 400.0, 1.0) << c.dip;
        if (c.first_peak) {
            // The estimates smooth over 8 rows (0.08 %) on either side: the
            // peak of the kink moves by that much at most and falls by 1 %.
            EXPECT_NEAR(e.q_first_peak, 150.0, 1.5) << c.dip;
            EXPECT_NEAR(e.strain_first_peak, 1.0, 0.08) << c.dip;
            const double e_half = 75.0 * a / (1.0 - 75.0 * b);
            EXPECT_NEAR(e.e50, 75.0 / e_half / 1000.0, 0.02 * 75.0 / e_half / 1000.0) << c.dip;
        } else {
            // Half of 400 kPa is reached on the late linear climb.
            const double e_half = 2.5 + 12.5 * (200.0 - 147.0) / (400.0 - 147.0);
            EXPECT_NEAR(e.e50, 200.0 / (e_half / 100.0) / 1000.0, 0.05) << c.dip;
        }
    }
}

// The measured file's columns reach the estimates: written and read back.
TEST(FirstEstimates, MeasuredFileColumnsGiveTheCurve) {
    TempDir dir;
    std::vector<korvo::MeasuredRow> rows;
    for (int i = 0; i <= 10; ++i) {
        korvo::MeasuredRow row;
        row.e1 = i;
        row.ev = -0.1 * i;
        row.u = 20.0 + i;
        row.s3 = 150.0;
        row.s1 = 150.0 + 30.0 * i;
        rows.push_back(row);
    }
    korvo::write_experimental_file(dir / "t.exp.txt", 76.0, 19.0, rows);
    auto state = std::make_unique<korvo::KorvoState>();
    korvo::read_experimental_file(*state, dir / "t.exp.txt");
    const std::vector<CurvePoint> curve = korvo::measured_curve(*state);
    ASSERT_EQ(curve.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_NEAR(curve[i].s1, rows[i].s1 - rows[i].u, 1e-9);
        EXPECT_NEAR(curve[i].s3, rows[i].s3 - rows[i].u, 1e-9);
        EXPECT_DOUBLE_EQ(curve[i].ev, rows[i].ev);
        EXPECT_DOUBLE_EQ(curve[i].u, rows[i].u);
    }
    EXPECT_FALSE(korvo::looks_undrained(curve)); // it changes volume
}

TEST(FirstEstimates, RefusesCurvesWithoutEstimates) {
    struct Case {
        const char* what;
        std::vector<CurvePoint> curve;
        const char* expected;
    };
    std::vector<CurvePoint> flat(10), tension(10), short_curve(3);
    for (int i = 0; i < 10; ++i) {
        flat[i] = {static_cast<double>(i), 0.0, 100.0, 100.0, 0.0};
        tension[i] = {static_cast<double>(i), 0.0, 100.0 + i, i == 5 ? -1.0 : 100.0, 0.0};
    }
    const Case cases[] = {{"three rows", short_curve, "at least 5 rows"},
                          {"no deviator", flat, "never rises"},
                          {"a tension", tension, "row 6"}};
    for (const Case& c : cases) {
        try {
            korvo::first_estimates(c.curve, false, "m.exp.txt");
            ADD_FAILURE() << c.what;
        } catch (const korvo::KorvoError& error) {
            const std::string text = error.what();
            EXPECT_NE(text.find("m.exp.txt"), std::string::npos) << c.what << ": " << text;
            EXPECT_NE(text.find(c.expected), std::string::npos) << c.what << ": " << text;
        }
    }
}

const korvo::ParameterRange& range(const korvo::ParameterRange (&ranges)[18], const std::string& name) {
    for (const korvo::ParameterRange& r : ranges)
        if (name == r.name) return r;
    throw std::runtime_error("no range " + name);
}

// Ranges from estimates: every free range is ordered, the friction
// thresholds follow each other, and phip lies at or above phir wherever
// the curve has a peak; without one phip is held at 0 (the friction hardens
// towards phir and never passes it), phir holds the largest angle reached
// and kf1, the strain scale of that hardening, stays below kf3.
TEST(FirstEstimates, RangesHoldTheEstimatesInOrder) {
    DrainedCurve peaked;
    DrainedCurve no_peak;
    no_peak.q_end = no_peak.hyperbola(no_peak.peak_strain);
    no_peak.rate = 0.0;
    struct Case {
        const char* what;
        FirstEstimates estimates;
        bool clay;
    };
    const Case cases[] = {{"dense sand", korvo::first_estimates(peaked.curve(), false, "a"), false},
                          {"no peak", korvo::first_estimates(no_peak.curve(), false, "b"), false},
                          {"clay", korvo::first_estimates(peaked.curve(), false, "c"), true}};
    for (const Case& c : cases) {
        korvo::ParameterRange r[18];
        korvo::ranges_from_estimates(c.estimates, c.clay, r);
        for (const korvo::ParameterRange& one : r) EXPECT_LE(one.min, one.max) << c.what << " " << one.name;
        EXPECT_LE(range(r, "kf2").max, range(r, "kf3").min) << c.what;
        EXPECT_GE(range(r, "E").max, c.estimates.e_initial) << c.what;
        EXPECT_LE(range(r, "E").min, c.estimates.e50) << c.what;
        EXPECT_EQ(c.estimates.has_peak, std::string(c.what) != "no peak") << c.what;
        if (c.estimates.has_peak) {
            EXPECT_LE(range(r, "kf1").max, range(r, "kf2").min) << c.what;
            EXPECT_LE(range(r, "phip").min, c.estimates.phi_peak) << c.what;
            EXPECT_GE(range(r, "phip").max, c.estimates.phi_peak) << c.what;
            EXPECT_LE(range(r, "phir").max, range(r, "phip").min) << c.what;
            EXPECT_LE(range(r, "phir").min, c.estimates.phi_end) << c.what;
            // The plastic strain at the peak lies inside the peak plateau's range.
            EXPECT_LT(range(r, "kf2").min, 2.0 * c.estimates.plastic_peak) << c.what;
            EXPECT_GT(range(r, "kf2").max, 2.0 * c.estimates.plastic_peak) << c.what;
        } else {
            EXPECT_EQ(range(r, "phip").min, 0.0) << c.what;
            EXPECT_EQ(range(r, "phip").max, 0.0) << c.what;
            EXPECT_LE(range(r, "kf1").max, range(r, "kf3").min) << c.what;
            EXPECT_LE(range(r, "phir").min, c.estimates.phi_peak) << c.what;
            EXPECT_GE(range(r, "phir").max, c.estimates.phi_peak) << c.what;
        }
        EXPECT_EQ(range(r, "cp").min < range(r, "cp").max, c.clay) << c.what; // a clay's cohesion is searched
    }
}

// The import example's synthetic table was made from a known material: the
// ranges built from its estimates hold every one of its values.
TEST(FirstEstimates, ImportExampleTruthLiesInItsRanges) {
    TempDir dir;
    const std::string table =
        std::string(KORVO_TEST_DATA) + "/../../../examples/import/lab_drained_synthetic.txt";
    const std::string command = std::string(KORVO_BIN) + " --import " + table + " " + (dir / "sand.exp.txt") +
                                " --height 100 --radius 25 --back-pressure first >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto state = std::make_unique<korvo::KorvoState>();
    korvo::read_experimental_file(*state, dir / "sand.exp.txt");
    const FirstEstimates e = korvo::first_estimates(korvo::measured_curve(*state), false, "sand");
    korvo::ParameterRange r[18];
    korvo::test_ranges(e, false, r);
    std::ifstream in(std::string(KORVO_TEST_DATA) + "/../../../examples/import/true_parameters.txt");
    ASSERT_TRUE(in.good());
    int found = 0;
    for (std::string name; in >> name;) {
        if (name[0] == '#') {
            std::getline(in, name);
            continue;
        }
        double value = 0.0;
        ASSERT_TRUE(in >> value) << name;
        ++found;
        EXPECT_GE(value, range(r, name).min) << name;
        EXPECT_LE(value, range(r, name).max) << name;
    }
    EXPECT_EQ(found, 18);
}

// A series joins the tests' ranges, frees the cohesions and keeps the
// friction thresholds in order.
TEST(FirstEstimates, SeriesRangesCoverEveryTest) {
    std::vector<FirstEstimates> tests;
    for (double s3 : {50.0, 100.0, 200.0}) {
        DrainedCurve c;
        c.s3 = s3;
        c.q_ultimate = 6.0 * s3;
        c.q_end = 2.6 * s3;
        c.initial_tangent_kpa = 400.0 * s3;
        c.peak_strain = 4.0 + s3 / 50.0;
        tests.push_back(korvo::first_estimates(c.curve(), false, "s"));
    }
    korvo::ParameterRange joint[18];
    korvo::series_ranges(tests, false, joint);
    for (const FirstEstimates& e : tests) {
        korvo::ParameterRange own[18];
        korvo::ranges_from_estimates(e, false, own);
        for (const char* name : {"E", "phip", "phir", "psif", "phi0"}) {
            EXPECT_LE(range(joint, name).min, range(own, name).min) << name;
            EXPECT_GE(range(joint, name).max, range(own, name).max) << name;
        }
    }
    EXPECT_LE(range(joint, "kf1").max, range(joint, "kf2").min);
    EXPECT_LE(range(joint, "kf2").max, range(joint, "kf3").min);
    for (const char* name : {"c0", "cp", "cr"}) {
        EXPECT_EQ(range(joint, name).min, 0.0) << name;
        EXPECT_GT(range(joint, name).max, 0.0) << name;
    }
}

// The table names every estimate with its unit.
TEST(FirstEstimates, TableShowsTheEstimates) {
    const FirstEstimates e = korvo::first_estimates(DrainedCurve().curve(), false, "a");
    const std::string table = korvo::estimates_table(e, "dense");
    for (const char* text : {"First estimates of dense (drained", "phi' at the largest s1'/s3'",
                             "phi' at the end", "E50", "initial tangent", "dilatancy angle", "levels off"})
        EXPECT_NE(table.find(text), std::string::npos) << text;
}

// korvo --estimate: the table printed and written beside the measured file,
// a previous one kept; a file it cannot use named in the error.
TEST(FirstEstimates, EstimateCommandWritesBesideTheMeasuredFile) {
    TempDir dir;
    std::vector<korvo::MeasuredRow> rows;
    const DrainedCurve c;
    for (const CurvePoint& p : c.curve()) {
        korvo::MeasuredRow row;
        row.e1 = p.e1;
        row.ev = p.ev;
        row.s1 = p.s1;
        row.s3 = p.s3;
        rows.push_back(row);
    }
    korvo::write_experimental_file(dir / "dense.exp.txt", 100.0, 50.0, rows);
    korvo_test::write_file(dir / "dense.estimates.txt", "mine\n");
    const std::string run = std::string(KORVO_BIN) + " --estimate " + (dir / "dense.exp.txt") + " >" +
                            (dir / "out.txt") + " 2>&1";
    ASSERT_EQ(std::system(run.c_str()), 0) << korvo_test::read_file(dir / "out.txt");
    const std::string out = korvo_test::read_file(dir / "out.txt");
    const std::string written = korvo_test::read_file(dir / "dense.estimates.txt");
    EXPECT_EQ(out.rfind(written, 0), 0u) << out; // printed as written
    EXPECT_NE(written.find("First estimates of dense (drained"), std::string::npos) << written;
    EXPECT_NE(written.find("phip"), std::string::npos) << written;
    EXPECT_EQ(korvo_test::read_file(dir / "dense.estimates.txt.previous"), "mine\n");

    korvo_test::write_file(dir / "short.exp.txt", "h=76 r=19\nheads\n0 0 0 0 0 0 0 0 0 100 0 100 1 1 0\n");
    const std::string bad = std::string(KORVO_BIN) + " --estimate " + (dir / "short.exp.txt") + " >" +
                            (dir / "bad.txt") + " 2>&1";
    EXPECT_EQ(WEXITSTATUS(std::system(bad.c_str())), 1);
    const std::string error = korvo_test::read_file(dir / "bad.txt");
    EXPECT_NE(error.find(dir / "short.exp.txt"), std::string::npos) << error;
    EXPECT_NE(error.find("at least 5 rows"), std::string::npos) << error;
    EXPECT_FALSE(korvo_test::exists(dir / "short.estimates.txt"));
}

} // namespace

// An undrained extension test reads as compression in principal stresses:
// the cell pressure (radial) is the major stress, the axial the minor one,
// and the mean stress counts the cell pressure twice. Rows: sigma_r' = 200
// kPa, sigma_z' falling to 80 kPa at -2 % strain, no volume change.
TEST(FirstEstimates, AnExtensionTestReadsInPrincipalStresses) {
    auto state = std::make_unique<korvo::KorvoState>();
    korvo::KorvoState& s = *state;
    s.lab_test = korvo::LabTest::extension;
    s.maxData = 21;
    for (int j = 1; j <= s.maxData; ++j) {
        auto& d = s.Data[static_cast<std::size_t>(j)];
        const double axial = 200.0 - 120.0 * (1.0 - std::exp(-0.3 * (j - 1))); // sigma_z'
        d[5] = -0.1 * (j - 1);
        d[11] = (axial - 200.0) / 2.0; // (s1 - s3)/2, s1 axial
        d[12] = (axial + 200.0) / 2.0; // (s1 + s3)/2 - u
        d[3] = -10.0 * (j - 1);        // the pore pressure falls
    }
    const std::vector<korvo::CurvePoint> curve = korvo::measured_curve(s);
    EXPECT_DOUBLE_EQ(curve.back().e1, 2.0);
    EXPECT_DOUBLE_EQ(curve.back().s1, 200.0);
    const korvo::FirstEstimates e = korvo::first_estimates(curve, true, "ext.exp.txt");
    const double axial_end = 200.0 - 120.0 * (1.0 - std::exp(-0.3 * 20));
    EXPECT_NEAR(e.ratio_peak, 200.0 / axial_end, 0.02 * 200.0 / axial_end);
    EXPECT_NEAR(e.end_p, (2.0 * 200.0 + axial_end) / 3.0, 1e-9);
    EXPECT_NEAR(e.end_q, 200.0 - axial_end, 1e-9);
}
