#include "range_widening.h"

#include "file_names.h"
#include "friction_without_peak.h"
#include "identifiability_run.h"
#include "korvo_error.h"
#include "new_test.h"
#include "number_format.h"
#include "number_text.h"
#include "parameter_names.h"
#include "text_scanner.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace korvo {

namespace {

// Positions of the hardening thresholds among the 18 values, and of the
// angles of first yield and of the peak, and of the state law's index void
// ratios after them.
constexpr std::size_t kf1 = 6, kf2 = 7, kf3 = 12, kc1 = 9, kc2 = 10, kc3 = 14, phi0 = 4, phip = 8;
constexpr std::size_t e_max = 21, e_min = 22;

// The ranges a threshold's range may not reach into: below (their maxima)
// and above (their minima). none: no neighbour there.
constexpr std::size_t none = 99;
struct Neighbours {
    std::size_t variable, below[2], above[2];
};

} // namespace

std::vector<RangeWidening> widen_ranges_at_bounds(SearchRanges& ranges, const double* values) {
    std::vector<RangeWidening> widened;
    if (ranges.size() < static_cast<std::size_t>(material_values)) return widened;
    const bool kf1_free = has_no_peak(ranges[phip_value].first) && has_no_peak(ranges[phip_value].second);
    const Neighbours neighbours[] = {{kf1, {none, none}, {kf1_free ? kf3 : kf2, none}},
                                     {kf2, {kf1_free ? none : kf1, none}, {kf3, none}},
                                     {kf3, {kf2, kf1_free ? kf1 : none}, {none, none}},
                                     {kc1, {none, none}, {kc2, none}},
                                     {kc2, {kc1, none}, {kc3, none}},
                                     {kc3, {kc2, none}, {none, none}},
                                     {e_max, {e_min, none}, {none, none}},
                                     {e_min, {none, none}, {e_max, none}},
                                     // The sand yields first below its peak
                                     // (an oedometer test, whose peak angle
                                     // is held, ran phi0 to 45 deg past it).
                                     {phi0, {none, none}, {kf1_free ? none : phip, none}}};
    // Every side is judged on the ranges as they were, so that the order of
    // the variables does not matter. The laws' values after the 18 too, when
    // the GA file searches them.
    const SearchRanges before = ranges;
    const std::size_t count = std::min(ranges.size(), static_cast<std::size_t>(max_parameters));
    for (std::size_t v = 0; v < count; ++v) {
        const double low = before[v].first, high = before[v].second, width = high - low;
        if (!(width > 0.0)) continue;
        const bool at_low = values[v] - low <= 0.01 * width, at_high = high - values[v] <= 0.01 * width;
        if (!at_low && !at_high) continue;
        // By the range's width on this side, within the model's limits (a
        // range as wide as any is clamped to them).
        double model_min = -1e300, model_max = 1e300;
        if (!widened_range(parameter_short_names[v], model_min, model_max)) continue;
        double min = at_low ? std::max(model_min, low - width) : low;
        double max = at_high ? std::min(model_max, high + width) : high;
        for (const Neighbours& n : neighbours) {
            if (n.variable != v) continue;
            for (std::size_t b : n.below)
                if (b != none) min = std::max(min, before[b].second);
            for (std::size_t a : n.above)
                if (a != none) max = std::min(max, before[a].first);
        }
        // A widened side at four decimals, outwards, as a user would type
        // it (the model's limits lie on that grid); never narrowed.
        min = min < low ? std::floor(min * 1e4 + 1e-6) / 1e4 : low;
        max = max > high ? std::ceil(max * 1e4 - 1e-6) / 1e4 : high;
        if (min == low && max == high) continue;
        ranges[v] = {min, max};
        widened.push_back({v, low, high, min, max});
    }
    return widened;
}

std::string widening_text(const RangeWidening& w) {
    return std::string(parameter_short_names[w.variable]) + " " + shortest(w.old_min) + " ... " +
           shortest(w.old_max) + " -> " + shortest(w.min) + " ... " + shortest(w.max);
}

std::string widened_ranges_file(const std::string& ga_path) {
    return drop_last(ga_path, 3) + ".widened";
}

WidenedRanges read_widened_ranges(const std::string& ga_path) {
    WidenedRanges record;
    const std::string path = widened_ranges_file(ga_path);
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return record;
    OpenFile file(path, "r");
    textio::TextScanner scan(open_for_reading(file, path));
    long long widenings = 0;
    if (scan.skip_word() != textio::Scan::ok || scan.read_integer(widenings) != textio::Scan::ok ||
        widenings < 0 || widenings > max_range_widenings)
        fail_at(path, 1, "expected \"widenings N\" with N from 0 to " + std::to_string(max_range_widenings));
    // "widenings N continuations C rising R": the polish's continuations
    // (a record written before they were recorded has none due).
    long long continuations = 0, rising = 0;
    if (!scan.at_line_end() &&
        (scan.skip_word() != textio::Scan::ok || scan.read_integer(continuations) != textio::Scan::ok ||
         scan.skip_word() != textio::Scan::ok || scan.read_integer(rising) != textio::Scan::ok ||
         continuations < 0 || continuations > 100 || (rising != 0 && rising != 1)))
        fail_at(path, 1, "expected \"widenings N continuations C rising 0|1\" after \"widenings N\"");
    scan.skip_line();
    // The 18 values of the material line, then the optional laws' values
    // the GA file searches too.
    for (int v = 0; v < max_parameters; ++v) {
        double bounds[2] = {0.0, 0.0};
        const int line = scan.line();
        if (v >= material_values && scan.at_end()) break;
        if (scan.skip_word() != textio::Scan::ok || scan.read_double(bounds[0]) != textio::Scan::ok ||
            scan.read_double(bounds[1]) != textio::Scan::ok || !std::isfinite(bounds[0]) ||
            !std::isfinite(bounds[1]) || bounds[0] > bounds[1])
            fail_at(path, line,
                    std::string("expected the name, minimum and maximum of ") + parameter_short_names[v]);
        scan.skip_line();
        record.ranges.emplace_back(bounds[0], bounds[1]);
    }
    record.present = true;
    record.widenings = static_cast<int>(widenings);
    record.continuations = static_cast<int>(continuations);
    record.still_rising = rising == 1;
    return record;
}

void write_widened_ranges(const std::string& ga_path, int widenings, const SearchRanges& ranges,
                          int continuations, bool still_rising) {
    std::string text = "widenings " + std::to_string(widenings);
    if (continuations > 0 || still_rising)
        text += " continuations " + std::to_string(continuations) + " rising " + (still_rising ? "1" : "0");
    text += "\n";
    char number[textio::e3_capacity];
    for (std::size_t v = 0; v < ranges.size() && v < static_cast<std::size_t>(max_parameters); ++v) {
        text += parameter_short_names[v];
        for (double bound : {ranges[v].first, ranges[v].second}) {
            textio::format_e3(number, sizeof number, bound, 0, 16);
            text += std::string(" ") + number;
        }
        text += "\n";
    }
    replace_file_text(widened_ranges_file(ga_path), text, "write the widened search ranges");
}

void forget_widened_ranges(const std::string& ga_path) {
    const std::string path = widened_ranges_file(ga_path);
    if (std::remove(path.c_str()) != 0 && errno != ENOENT)
        fail_file(path, std::string("cannot remove: ") + std::strerror(errno));
}

SearchRanges current_search_ranges(const std::string& ga_path) {
    WidenedRanges record = read_widened_ranges(ga_path);
    if (record.present) return record.ranges;
    return read_search_ranges(ga_path);
}

} // namespace korvo
