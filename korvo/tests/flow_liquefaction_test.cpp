// Flow liquefaction read off a measured undrained curve, the stiffness law a
// new test of such a curve frees, and the remark its summary makes.
#include "experimental_file.h"
#include "flow_liquefaction.h"
#include "new_test.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using korvo::CurvePoint;
using korvo_test::read_file;
using korvo_test::TempDir;

// An undrained compression path at a total cell pressure of 300 kPa from p'
// 300 kPa, given by q(e) and p'(e) [kPa] at axial strains e [%] to 20 %:
// s3' = p' - q / 3, s1' = s3' + q, the pore pressure carrying the rest.
std::vector<CurvePoint> undrained_path(const std::function<double(double)>& q,
                                       const std::function<double(double)>& p) {
    std::vector<CurvePoint> curve;
    for (int i = 0; i <= 400; ++i) {
        const double e = 20.0 * i / 400.0;
        CurvePoint point;
        point.e1 = e;
        point.s3 = p(e) - q(e) / 3.0;
        point.s1 = point.s3 + q(e);
        point.u = 300.0 - point.s3;
        curve.push_back(point);
    }
    return curve;
}

// A rise to a peak near 0.7 %, then a fall by exp(-e / 3) towards `floor`.
double rise_and_fall(double e, double peak, double floor) {
    const double rise = peak * (1.0 - std::exp(-e / 0.2));
    return e < 0.7 ? rise : floor + (peak * (1.0 - std::exp(-3.5)) - floor) * std::exp(-(e - 0.7) / 3.0);
}

struct liquefaction_case {
    const char* name;
    std::function<double(double)> q, p;
    bool found;
};

// The measured TMU-MT4 of the database falls from 140 to 19 kPa of deviator
// while p' falls from 301 to 13.5 kPa; the others keep one of the two: a
// loose sand that dips and climbs through its phase transformation, a
// deviator that falls while p' stays up, a p' that falls while the deviator
// holds half its peak, and a path whose largest deviator is its last.
TEST(FlowLiquefaction, FoundWhereTheDeviatorAndTheMeanEffectiveStressBothFall) {
    const liquefaction_case cases[] = {
        {"liquefies", [](double e) { return rise_and_fall(e, 140.0, 15.0); },
         [](double e) { return 13.0 + 287.0 * std::exp(-e / 2.0); }, true},
        {"dips and climbs",
         [](double e) {
             return e < 1.0 ? 150.0 * e : e < 3.0 ? 160.0 - 10.0 * e : 130.0 + 470.0 * (e - 3.0) / 17.0;
         },
         [](double e) { return e < 3.0 ? 300.0 - 200.0 * e / 3.0 : 100.0 + 460.0 * (e - 3.0) / 17.0; },
         false},
        {"deviator falls, p' stays", [](double e) { return rise_and_fall(e, 140.0, 15.0); },
         [](double e) { return 300.0 - 5.0 * e; }, false},
        {"p' falls, deviator holds half", [](double e) { return rise_and_fall(e, 140.0, 70.0); },
         [](double e) { return 13.0 + 287.0 * std::exp(-e / 2.0); }, false},
        {"largest deviator last", [](double e) { return 10.0 * e; },
         [](double e) { return 13.0 + 287.0 * std::exp(-e / 2.0); }, false},
    };
    for (const liquefaction_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CurvePoint> curve = undrained_path(c.q, c.p);
        const korvo::FlowLiquefaction f = korvo::flow_liquefaction(curve);
        EXPECT_EQ(f.found, c.found);
        EXPECT_NEAR(f.p_start, 300.0, 1e-9);
        EXPECT_NEAR(f.p_end, c.p(20.0), 1e-9);
        EXPECT_NEAR(f.q_end, c.q(20.0), 1e-9);
        const std::string remark = korvo::flow_liquefaction_remark(f, "T");
        EXPECT_EQ(remark.empty(), !c.found);
    }
    const korvo::FlowLiquefaction f = korvo::flow_liquefaction(undrained_path(cases[0].q, cases[0].p));
    EXPECT_NEAR(f.q_peak, 140.0 * (1.0 - std::exp(-3.5)), 1e-9);
    EXPECT_NEAR(f.strain_q_peak, 0.7, 1e-9);
    // 140 (1 - e^-3.5) = 135.77 at the peak; 15 + 120.77 e^-6.433 = 15.19 and
    // 13 + 287 e^-10 = 13.01 at 20 %.
    const std::string remark = korvo::flow_liquefaction_remark(f, "MT");
    EXPECT_NE(remark.find("MT liquefies: the measured deviator falls from its peak of 135.8 kPa at 0.70 % to "
                          "15.2 kPa (11 %) while p' falls from 300.0 to 13.0 kPa"),
              std::string::npos)
        << remark;
}

// A new test of a liquefying curve searches the stiffness exponent m (E
// falls with p', p_ref 100 kPa held) beside the 18 values, and says why; a
// curve that does not liquefy keeps the 18.
TEST(FlowLiquefaction, NewTestFreesTheStiffnessExponent) {
    struct Case {
        const char* name;
        double floor;
        int variables;
    };
    for (const Case& c : {Case{"liquefies", 15.0, 20}, Case{"holds half its peak", 70.0, 18}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::vector<korvo::MeasuredRow> rows;
        const std::vector<CurvePoint> curve =
            undrained_path([&](double e) { return rise_and_fall(e, 140.0, c.floor); },
                           [](double e) { return 13.0 + 287.0 * std::exp(-e / 2.0); });
        for (std::size_t i = 0; i < curve.size(); i += 4) {
            korvo::MeasuredRow row;
            row.e1 = curve[i].e1;
            row.u = curve[i].u;
            row.s3 = 300.0;
            row.s1 = 300.0 + curve[i].s1 - curve[i].s3;
            rows.push_back(row);
        }
        const std::string measured = dir / "mt.exp.txt";
        korvo::write_experimental_file(measured, 76.0, 19.0, rows);
        korvo::NewTestRequest request;
        request.dir = dir.path();
        request.measured_path = measured;
        request.undrained = true;
        std::string report;
        ASSERT_EQ(korvo::make_new_test(request, report), "");
        const std::string ga = read_file(dir / "GA/mt.GA");
        EXPECT_NE(ga.find("NVariabs  " + std::to_string(c.variables) + "\n"), std::string::npos) << ga;
        EXPECT_EQ(ga.find("m_min 0\nm_max 1\nm_bits 10\n") != std::string::npos, c.variables == 20) << ga;
        EXPECT_EQ(ga.find("p_ref_min 100\np_ref_max 100\np_ref_bits 1\n") != std::string::npos,
                  c.variables == 20)
            << ga;
        EXPECT_EQ(report.find("flow liquefaction: m free 0-1") != std::string::npos, c.variables == 20)
            << report;
        EXPECT_EQ(korvo::flow_liquefaction_remarks({measured})
                          .rfind("Remarks on the measured curves:\n  mt "
                                 "liquefies",
                                 0) == 0,
                  c.variables == 20);
    }
    EXPECT_EQ(korvo::flow_liquefaction_remarks({"/no/such/file.exp.txt"}), "");
}

} // namespace
