// Search ranges widened where the identification's answer ended at a bound
// that the data set drew (the first estimates' range), not the model: the
// identification widens that side itself and the polish searches again from
// the answer, at most max_range_widenings times, instead of leaving the user
// advice to act on.
//
// A range widens by its width on the side where its value sits, never
// beyond the model's limits (friction angles to 60 deg, a Poisson's ratio
// below 0.5, a positive stiffness, no cohesion below 0) nor into a
// neighbouring threshold's range, so that kf1 <= kf2 <= kf3 and
// kc1 <= kc2 <= kc3 hold for every candidate, nor phi0 past the peak
// angle's range (the sand yields first below its peak) (without a peak, kf1 is the
// strain scale of the friction's hardening and only kf3 bounds it). A value
// at a bound that cannot move is left there and said so by the remarks.
//
// The widened ranges and the number of widenings that have ended are kept
// beside the GA file as GA/NAME.widened, written once the polish after the
// search has ended and again after every widening, so that --continue after
// a stop takes up the widening that had not ended, from the same answer and
// the same ranges, and ends with the files of an uninterrupted run.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace korvo {

constexpr int max_range_widenings = 3;

using SearchRanges = std::vector<std::pair<double, double>>;

struct RangeWidening {
    std::size_t variable;
    double old_min, old_max, min, max;
};

// Widens the ranges of the free values (the 18 and the laws' after them) that lie within 1 % of the
// width of a bound that the model's limits and the neighbours' ranges let
// move; returns what changed (nothing: no value at such a bound).
std::vector<RangeWidening> widen_ranges_at_bounds(SearchRanges& ranges, const double* values);

// The line of the summary for one widening: "kf3 6.75 ... 33.75 -> 6.75 ... 47.25".
std::string widening_text(const RangeWidening& widening);

// GA/NAME.widened for the GA file GA/NAME.GA.
std::string widened_ranges_file(const std::string& ga_path);

struct WidenedRanges {
    bool present = false; // false: no record (the polish after the search has not ended)
    int widenings = 0;    // widenings that have ended
    // The polish's continuations: those that have ended, and whether the
    // last polish was ended by its cap while its objective still rose (one
    // more is then due). Recorded so that --continue after a stop goes on
    // exactly as the uninterrupted run would.
    int continuations = 0;
    bool still_rising = false;
    SearchRanges ranges;
};

// Reads the record; raises KorvoError naming the file when it is damaged.
WidenedRanges read_widened_ranges(const std::string& ga_path);

// Writes the record through a temporary name; raises KorvoError naming the
// file when it cannot.
void write_widened_ranges(const std::string& ga_path, int widenings, const SearchRanges& ranges,
                          int continuations = 0, bool still_rising = false);

// Removes the record; raises KorvoError naming the file when it cannot.
void forget_widened_ranges(const std::string& ga_path);

// The ranges a finished or continued identification's answer lies in: the
// record's when there is one, else the GA file's. Raises KorvoError.
SearchRanges current_search_ranges(const std::string& ga_path);

} // namespace korvo
