#include "bound_check.h"

#include "friction_without_peak.h"
#include "identifiability_run.h"
#include "korvo_error.h"
#include "new_test.h"
#include "number_text.h"
#include "parameter_names.h"
#include "range_widening.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace korvo {

namespace {

// The working folder of a GA file DIR/GA/NAME.GA.
std::string working_folder(const std::string& ga_path) {
    std::string path = ga_path;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "..";
    path = path.substr(0, slash);
    const std::size_t parent = path.rfind('/');
    if (parent == std::string::npos) return path == "GA" ? "." : path + "/..";
    return path.substr(parent + 1) == "GA" ? path.substr(0, parent) : path + "/..";
}

// What the model's own limit on a parameter is, in words.
std::string model_limit(const std::string& name) {
    if (name == "phi0" || name == "phip" || name == "phir") return "friction angles from 1 to 60 deg";
    if (name == "nu") return "a Poisson's ratio from 0.01 to 0.49";
    if (name == "E") return "a positive stiffness";
    if (name == "psif") return "a dilatancy factor from -1 to 1";
    if (name == "psir") return "a residual dilatancy from -30 to 45 deg";
    if (name == "c0" || name == "cp" || name == "cr") return "no cohesion below 0";
    if (name.size() == 3 && name[0] == 'k') return "thresholds of at least 0.01";
    if (name == "m") return "a stiffness exponent from 0 to 1";
    if (name == "Q") return "Bolton's Q from 5 to 20";
    if (name == "R") return "Bolton's R from 0 to 5";
    if (name == "a_phi") return "at most 30 deg of peak friction above phir at I_R = 4";
    if (name == "a_psi") return "a peak dilatancy of at most 45 deg at I_R = 4";
    if (name == "e_max" || name == "e_min") return "index void ratios from 0 to 3";
    return "the model's range";
}

} // namespace

std::string bound_remarks(const std::string& ga_path, const double* values) {
    // The ranges the answer was searched in: the GA file's, or the ones the
    // identification widened (range_widening.h).
    SearchRanges ga_ranges, ranges;
    try {
        ga_ranges = read_search_ranges(ga_path);
        ranges = current_search_ranges(ga_path);
    } catch (const KorvoError&) {
        return std::string();
    }
    if (ga_ranges.size() < static_cast<std::size_t>(material_values) ||
        ranges.size() < static_cast<std::size_t>(material_values))
        return std::string();
    // The 18 values and the laws' values the GA file searches after them.
    const int count =
        static_cast<int>(std::min({ga_ranges.size(), ranges.size(), static_cast<std::size_t>(max_parameters)}));
    std::string text;
    for (int i = 0; i < count; ++i)
        if (ranges[i] != ga_ranges[i])
            text += std::string("  ") + parameter_short_names[i] +
                    ": its range was widened by the identification, " + shortest(ga_ranges[i].first) +
                    " ... " + shortest(ga_ranges[i].second) + " -> " + shortest(ranges[i].first) + " ... " +
                    shortest(ranges[i].second) + "\n";
    const std::string folder = working_folder(ga_path);
    double bounds[max_parameters][2] = {};
    bool low[max_parameters] = {}, high[max_parameters] = {}, at_limit[max_parameters] = {};
    for (int i = 0; i < count; ++i) {
        bounds[i][0] = ranges[i].first;
        bounds[i][1] = ranges[i].second;
        const double width = bounds[i][1] - bounds[i][0];
        if (!(width > 0.0)) continue;
        const double v = values[i];
        // A bound that is the model's own limit (no cohesion below 0) is no
        // range to widen: widening leaves it where it is.
        double model_min = bounds[i][0], model_max = bounds[i][1];
        widened_range(parameter_short_names[i], model_min, model_max);
        low[i] = v - bounds[i][0] <= 0.01 * width && model_min < bounds[i][0];
        high[i] = bounds[i][1] - v <= 0.01 * width && model_max > bounds[i][1];
        at_limit[i] = (v - bounds[i][0] <= 0.01 * width && !(model_min < bounds[i][0])) ||
                      (bounds[i][1] - v <= 0.01 * width && !(model_max > bounds[i][1]));
    }
    // Two friction thresholds (kf1 and kf2, kf2 and kf3: the 7th, 8th and
    // 13th values) whose ranges meet, both at the bound they share: the fit
    // would have them cross, which the law's order forbids. No range is too
    // narrow there, so no widening is advised.
    for (const auto& pair : {std::pair<int, int>{6, 7}, std::pair<int, int>{7, 12}}) {
        const int a = pair.first, b = pair.second;
        if (!(high[a] && low[b] && bounds[a][1] == bounds[b][0])) continue;
        high[a] = low[b] = false;
        text += std::string("  ") + parameter_short_names[a] + " = " + fixed(values[a], 3) + " and " +
                parameter_short_names[b] + " = " + fixed(values[b], 3) + " meet at " +
                shortest(bounds[a][1]) +
                ", where their ranges meet: the thresholds stay in order, so this is no range to widen\n";
    }
    // Which of them the identification itself could widen: a threshold whose
    // range a neighbour's range bounds cannot move without crossing it.
    SearchRanges trial = ranges;
    bool widenable[max_parameters] = {};
    for (const RangeWidening& w : widen_ranges_at_bounds(trial, values)) widenable[w.variable] = true;
    const WidenedRanges record = [&] {
        try {
            return read_widened_ranges(ga_path);
        } catch (const KorvoError&) {
            return WidenedRanges{};
        }
    }();
    for (int i = 0; i < count; ++i) {
        if (!low[i] && !high[i]) continue;
        text += std::string("  ") + parameter_short_names[i] + " = " + fixed(values[i], 3) + " is at the " +
                (low[i] ? "lower" : "upper") + " bound of its range " + shortest(bounds[i][0]) + " ... " +
                shortest(bounds[i][1]);
        if (!widenable[i])
            text +=
                ", which a neighbouring threshold's range bounds: the thresholds stay in order, so this is "
                "no range to widen\n";
        else
            text += std::string(record.widenings >= max_range_widenings
                                    ? " after the identification's " + std::to_string(max_range_widenings) +
                                          " widenings"
                                    : "") +
                    ": widen it (korvo --new-test " + folder + " --widen " + parameter_short_names[i] +
                    ") and identify again with --fresh\n";
    }
    // A value held where the model itself ends: said, with no range to widen.
    for (int i = 0; i < count; ++i)
        if (at_limit[i])
            text += std::string("  ") + parameter_short_names[i] + " = " + fixed(values[i], 3) +
                    " is held at the model's limit (" + model_limit(parameter_short_names[i]) +
                    "); no range to widen\n";
    if (has_no_peak(values[phip_value]))
        text += "  phip = 0: the measured curve has no peak, so the friction hardens towards phir = " +
                fixed(values[phir_value], 3) + " and never passes it\n";
    else if (values[phip_value] < values[phir_value] - 0.5)
        text += "  phip = " + fixed(values[phip_value], 3) +
                " lies below phir = " + fixed(values[phir_value], 3) +
                ": the law softens upwards; where the curve has no peak read the larger as the strength\n";
    return text.empty() ? text : "Remarks on the identified values:\n" + text;
}

void report_values_at_bounds(const std::string& ga_path, const double* values) {
    const std::string text = bound_remarks(ga_path, values);
    if (!text.empty()) std::fputs(text.c_str(), stdout);
}

} // namespace korvo
