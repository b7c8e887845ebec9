/*
 * Decides from the stresses of a measured curve whether the specimen liquefied, and turns that
 * verdict into search ranges and remarks for the user. flow_liquefaction fills the figures and the
 * found flag; liquefaction_law_ranges takes the verdict alone, while flow_liquefaction_remarks
 * reads each file, judges its curve and has the figures worded. Nothing is kept between calls.
 */
#include "flow_liquefaction.h"

#include "experimental_file.h"
#include "korvo_error.h"
#include "korvo_state.h"

#include <cstdio>
#include <memory>

namespace korvo {

namespace {

// In extension s1 is the cell pressure and acts in two directions, so it takes the double weight:
// s1 = 200 and s3 = 80 give 160 kPa, where the compression formula would give 120.
double mean_effective(const CurvePoint& point) {
    return point.extension ? (2.0 * point.s1 + point.s3) / 3.0 : (point.s1 + 2.0 * point.s3) / 3.0;
}

} // namespace

FlowLiquefaction flow_liquefaction(const std::vector<CurvePoint>& curve) {
    FlowLiquefaction f;
    if (curve.size() < 10) return f;
    std::size_t peak = 0;
    for (std::size_t i = 0; i < curve.size(); ++i)
        if (curve[i].s1 - curve[i].s3 > curve[peak].s1 - curve[peak].s3) peak = i;
    const CurvePoint &first = curve.front(), &last = curve.back();
    f.q_peak = curve[peak].s1 - curve[peak].s3;
    f.strain_q_peak = curve[peak].e1;
    f.q_end = last.s1 - last.s3;
    f.p_start = mean_effective(first);
    f.p_end = mean_effective(last);
    // The bound on the peak is in whole numbers: with 25 rows, 25 * 9 / 10 is 22, so the peak must
    // lie at index 21 or before. q_peak > 0 also keeps the percentage in the remark from dividing
    // by zero.
    f.found = f.q_peak > 0.0 && f.p_start > 0.0 && peak < curve.size() * 9 / 10 &&
              f.q_end <= 0.25 * f.q_peak && f.p_end <= 0.25 * f.p_start;
    return f;
}

int liquefaction_law_ranges(bool liquefies, const ParameterRange (&ranges)[material_values], ParameterRange (&all)[max_parameters],
                            std::string& summary) {
    for (int i = 0; i < material_values; ++i) all[i] = ranges[i];
    std::vector<FirstEstimates> none;
    std::vector<double> no_void_ratios;
    // Must run before m is freed below: it sets the places after the first 18, and run later it
    // would put m back to its held state.
    series_law_ranges(none, no_void_ratios, all, summary); // the optional laws off
    if (!liquefies) return 18;
    all[18] = {"m", 0.0, 1.0};
    summary += "  flow liquefaction: m free 0-1 (E = E_ref (p'/p_ref)^m, E_ref at p_ref 100 kPa): p' falls "
               "to a quarter of its start or less, and the skeleton's stiffness with it\n";
    return 20;
}

std::string flow_liquefaction_remark(const FlowLiquefaction& f, const std::string& name) {
    if (!f.found) return std::string();
    char text[900];
    std::snprintf(
        text, sizeof text,
        "  %s liquefies: the measured deviator falls from its peak of %.1f kPa at %.2f %% to %.1f kPa "
        "(%.0f %%) while p' falls from %.1f to %.1f kPa. The model has no steady state of its "
        "own: it follows the fall by a contractive dilatancy and a stiffness that falls with p' "
        "(m), and it holds the small deviator at the end only by the dilatancy's turn to psir, "
        "so the friction and dilatancy fitted there describe this curve, not the sand's critical "
        "state; with E constant the path slides down the failure line to the apex at a constant "
        "rate\n",
        name.c_str(), f.q_peak, f.strain_q_peak, f.q_end, 100.0 * f.q_end / f.q_peak, f.p_start, f.p_end);
    return text;
}

std::string flow_liquefaction_remarks(const std::vector<std::string>& measured_paths) {
    std::string text;
    for (const std::string& path : measured_paths) {
        try {
            auto state = std::make_unique<KorvoState>();
            read_experimental_file(*state, path);
            if (state->lab_test == LabTest::oedometer) continue;
            // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is
            // kept.
            std::string name = path.substr(path.rfind('/') + 1);
            if (name.size() > 8 && name.compare(name.size() - 8, 8, ".exp.txt") == 0)
                name.resize(name.size() - 8);
            text += flow_liquefaction_remark(flow_liquefaction(measured_curve(*state)), name);
        } catch (const KorvoError&) {
        }
    }
    return text.empty() ? text : "Remarks on the measured curves:\n" + text;
}

} // namespace korvo
