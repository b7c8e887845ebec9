/*
 * Checks the rows of a laboratory table, brings them to net pressures and cuts them down to what a
 * measured file can hold. The checks stop at the first fault with a message that names the table,
 * the row's line and, where one is likely, the option that would cure it. The later steps change
 * the row vector in place and lean on the earlier ones: thinning expects axial strains that do not
 * fall, which the jitter step provides, and an extension test has to be mirrored before both. The
 * functions read the first or last row without asking, so the table must hold at least one.
 */
#include "import_rows.h"

#include "korvo_error.h"
#include "table_text.h"

#include <algorithm>
#include <cmath>

namespace korvo {

namespace {

// Bounds of what a measuring chain can report; beyond them the stress
// ratios of the measured file would overflow or divide by (nearly) 0.
constexpr double largest_stress = 1e9;   // kPa
constexpr double largest_strain = 1e6;   // %
// Also the width of zero: a sigma3 of smaller magnitude counts as 0, an effective stress must
// reach it to count as positive, and an oedometer's sigma1 may lie this far below 0.
constexpr double smallest_stress = 1e-6; // kPa

// Back pressure is taken off both stresses alike, so this difference is the same before and after
// take_off_back_pressure.
double deviator(const TableRow& row) {
    return row.values.s1 - row.values.s3;
}

// The row of the largest deviator in magnitude: the peak of a compression
// test, the trough of an extension test.
std::size_t peak_of_deviator(const std::vector<TableRow>& rows) {
    // The strict comparison below keeps the earliest of equal peaks. With no rows the result is 0,
    // which is then not a valid index.
    std::size_t peak = 0;
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (std::fabs(deviator(rows[i])) > std::fabs(deviator(rows[peak]))) peak = i;
    return peak;
}

// The numbers ending in 11, 12 and 13 keep "th" whatever their last digit: 112 gives 112th, but 22
// gives 22nd.
std::string ordinal(int n) {
    const int last_two = n % 100, last = n % 10;
    const char* suffix = "th";
    if (last_two < 11 || last_two > 13)
        suffix = last == 1 ? "st" : last == 2 ? "nd" : last == 3 ? "rd" : "th";
    return std::to_string(n) + suffix;
}

// A deviator this many times every other row's, and its neighbours', is a
// fault of the measuring chain (a load cell's spike, a value keyed in kPa
// where the column holds MPa), not soil: no sand triples its strength
// between two readings and loses it again at the next.
constexpr double spike_ratio = 3.0;

// Refuses a single interior row whose deviator is a spike. The row is not
// dropped: a measured file is what the laboratory recorded, and a spike
// that is silently left out could hide a column read wrongly; one edit of
// the table (remove or correct the row) is the user's to make.
void check_deviator_spike(const RowsSource& source, const std::vector<TableRow>& rows) {
    // With fewer than three rows no row has a neighbour on both sides.
    if (rows.size() < 3) return;
    // One pass finds the two largest magnitudes. For deviators of 100, 900 and 120 kPa it starts
    // with highest at row 1 and second at row 0, then 120 takes second place; 900 is more than 3
    // times 120, so row 1 is refused.
    std::size_t highest = 0, second = 1;
    if (std::fabs(deviator(rows[1])) > std::fabs(deviator(rows[0]))) std::swap(highest, second);
    for (std::size_t i = 2; i < rows.size(); ++i) {
        const double q = std::fabs(deviator(rows[i]));
        if (q > std::fabs(deviator(rows[highest]))) {
            // The former highest has to move down to second place before it is replaced, or the
            // comparison would be made with too small a value.
            second = highest;
            highest = i;
        } else if (q > std::fabs(deviator(rows[second]))) {
            second = i;
        }
    }
    if (highest == 0 || highest + 1 == rows.size()) return; // a spike has a row on each side
    const double spike = std::fabs(deviator(rows[highest]));
    const double others = std::fabs(deviator(rows[second]));
    const double beside =
        std::max(std::fabs(deviator(rows[highest - 1])), std::fabs(deviator(rows[highest + 1])));
    // The floor of 1 kPa lets small readings pass: 0.4 kPa among values of 0.1 kPa is four times
    // the others but is no spike.
    if (spike > spike_ratio * others && spike > spike_ratio * beside && spike > 1.0)
        fail_at(source.path, rows[highest].line,
                "the deviator q = sigma1 - sigma3 is " + readable(deviator(rows[highest])) +
                    " kPa here, more than " + readable(spike_ratio) + " times that of any other row (" +
                    readable(others) +
                    " kPa at most): a spike of the measuring chain, not of the soil. "
                    "Remove or correct this row; first estimates and ranges would be read from it");
}

} // namespace

// Only the first row is judged. A sigma3 of exactly 0 passes here and is refused in
// take_off_back_pressure if it is still 0 after the subtraction.
void check_signs(const RowsSource& source, const std::vector<TableRow>& rows, bool signs_changed) {
    const TableRow& first = rows.front();
    if (first.values.s3 < 0.0)
        fail_at(source.path, first.line,
                source.sigma3_column + ": sigma3 is " + readable(first.values.s3) + " kPa, negative" +
                    (signs_changed ? " after --compression-negative: the table counts compression positive; "
                                     "leave the option out"
                                   : ": does the table count compression negative? Then give "
                                     "--compression-negative (stresses and strains change sign; u stays a "
                                     "pressure)"));
}

// Changes the rows as it checks them, so the limits in the loop apply to the stresses after the
// subtraction. With sigma3 300, u 200 and a back pressure of 200 kPa, a row becomes sigma3 100 and
// u 0. The effective stress is 100 kPa either way, since both terms lose the same amount.
void take_off_back_pressure(const RowsSource& source, std::vector<TableRow>& rows, double back_pressure,
                            bool stress_unit_given) {
    const TableRow& first = rows.front();
    // This must come before the loop, which overwrites the cell pressure it compares with. A back
    // pressure equal to sigma3 passes here, but leaves a sigma3 of 0 that the loop refuses.
    if (back_pressure > first.values.s3)
        fail_at(source.path, first.line,
                "the back pressure " + readable(back_pressure) + " kPa is larger than the cell pressure (" +
                    source.sigma3_column + ") " + readable(first.values.s3) +
                    " kPa: the back pressure is the pore pressure at the start of shearing, in kPa");
    for (TableRow& row : rows) {
        row.values.u -= back_pressure;
        row.values.s1 -= back_pressure;
        row.values.s3 -= back_pressure;
        for (double value : {row.values.s1, row.values.s3, row.values.u})
            if (std::fabs(value) > largest_stress)
                fail_at(source.path, row.line,
                        "a stress of " + readable(value) +
                            " kPa is beyond any triaxial test; check the units");
        for (double value : {row.values.e1, row.values.ev})
            if (std::fabs(value) > largest_strain)
                fail_at(source.path, row.line,
                        "a strain of " + readable(value) + " % is beyond any triaxial test; check the units");
        if (std::fabs(row.values.s3) < smallest_stress)
            fail_at(source.path, row.line, "sigma3 or sigma3' is 0, so the stress ratio is undefined");
        const double effective = row.values.s3 - row.values.u;
        // Written as a negated comparison so that a NaN is refused too; a plain "less than" would
        // let it through.
        if (!(effective >= smallest_stress))
            fail_at(source.path, row.line,
                    "the effective confining stress sigma3' = sigma3 - u is " + readable(effective) +
                        " kPa, not positive (sigma3 " + readable(row.values.s3) + ", u " +
                        readable(row.values.u) +
                        " kPa after the back pressure): a sand carries no tension; " +
                        "check the back pressure and the pore-pressure column");
    }
    // The first row stands for the state at the start of shearing. A confining stress of 100 kPa
    // written in MPa reads as 0.1 here, which the loop accepts as positive, so only this range
    // catches the wrong unit. The bounds 1 and 10000 themselves are allowed.
    const double confining = rows.front().values.s3 - rows.front().values.u;
    if (!stress_unit_given && (confining < 1.0 || confining > 10000.0))
        fail_at(source.path, rows.front().line,
                "the effective confining stress of the first row is " + readable(confining) +
                    " kPa, outside 1 kPa ... 10 MPa: " +
                    (confining < 1.0 ? "a table in MPa? Give --stress-unit MPa (stresses times 1000), "
                                     : "a table in Pa? Convert it to kPa, ") +
                    "or --stress-unit kPa if the value is right");
}

LabTest triaxial_kind(const RowsSource& source, const std::vector<TableRow>& rows, bool strain_unit_given) {
    const TableRow& first = rows.front();
    const TableRow& last = rows.back();
    // The extremes are taken over the whole record, not from its two ends, so that a test unloaded
    // back to its starting strain still counts as having moved.
    const auto [least, most] =
        std::minmax_element(rows.begin(), rows.end(),
                            [](const TableRow& a, const TableRow& b) { return a.values.e1 < b.values.e1; });
    if (rows.size() > 1 && most->values.e1 - least->values.e1 <= strain_jitter_absolute)
        fail_at(source.path, last.line,
                source.strain_column + ": the axial strain never moves (" + readable(first.values.e1) +
                    " % from line " + std::to_string(first.line) +
                    " to here): no shearing was recorded in "
                    "this column; if another column holds the axial strain, name it with --map eps1=HEADING");
    // This has to precede the search for the peak: the sign of the largest deviator is compared
    // with the direction of the strain below, and one faulty reading could otherwise settle that
    // sign.
    check_deviator_spike(source, rows);
    // Only the two ends of the record count, and a fall within the jitter is no fall. A table that
    // ends at its starting strain is therefore treated as rising.
    const bool strain_falls = last.values.e1 < first.values.e1 - strain_jitter_absolute;
    const TableRow& peak = rows[peak_of_deviator(rows)];
    const bool deviator_negative = deviator(peak) < 0.0;
    if (strain_falls && !deviator_negative)
        fail_at(source.path, last.line,
                source.strain_column + ": mixed signs: the axial strain falls from " +
                    readable(first.values.e1) + " % on line " + std::to_string(first.line) + " to " +
                    readable(last.values.e1) + " % here, but the deviator is positive at its largest (" +
                    readable(deviator(peak)) + " kPa on line " + std::to_string(peak.line) +
                    "). In compression both are positive, in extension both negative; if the table counts "
                    "compression negative, give --compression-negative");
    if (!strain_falls && deviator_negative)
        fail_at(source.path, peak.line,
                "mixed signs: the deviator q = sigma1 - sigma3 is negative at its largest (" +
                    readable(deviator(peak)) + " kPa), but the axial strain (" + source.strain_column +
                    ") does not fall (" + readable(first.values.e1) + " % on line " +
                    std::to_string(first.line) + ", " + readable(last.values.e1) + " % on line " +
                    std::to_string(last.line) +
                    "). In compression both are positive, in extension both negative: sigma1 and sigma3 "
                    "swapped, or a strain column of the wrong sign?");
    // Both mixed cases have been refused above, so the direction of the strain alone now settles
    // the kind.
    const LabTest kind = strain_falls ? LabTest::extension : LabTest::compression;
    // The magnitude is used because an extension test ends at a negative strain. A test taken to
    // 20 % but recorded as the fraction 0.2 falls below 0.5 and is refused with the hint.
    if (!strain_unit_given && std::fabs(last.values.e1) < 0.5)
        fail_at(source.path, last.line,
                source.strain_column + ": the last axial strain is " + readable(last.values.e1) +
                    " %, of magnitude below 0.5 %: strains given as a fraction? Give --strain-unit fraction "
                    "(strains times 100), or --strain-unit percent if the test ended there");
    return kind;
}

void check_oedometer_test(const RowsSource& source, const std::vector<TableRow>& rows, bool signs_changed,
                          bool stress_unit_given) {
    // The extremes are searched for because a load may go up and down in this test, so neither end
    // of the table need hold the lowest or highest sigma1.
    const auto [lowest, highest] =
        std::minmax_element(rows.begin(), rows.end(),
                            [](const TableRow& a, const TableRow& b) { return a.values.s1 < b.values.s1; });
    if (lowest->values.s1 < -smallest_stress)
        fail_at(source.path, lowest->line,
                "sigma1 is " + readable(lowest->values.s1) + " kPa, negative" +
                    (signs_changed ? " after --compression-negative: the table counts compression positive; "
                                     "leave the option out"
                                   : ": does the table count compression negative? Then give "
                                     "--compression-negative"));
    // The unit is judged by the largest stress, so a table that begins at 0.5 kPa and reaches 400
    // kPa passes in spite of its small first load.
    const double largest = highest->values.s1;
    if (!stress_unit_given && (largest < 1.0 || largest > 10000.0))
        fail_at(source.path, highest->line,
                "the largest sigma1 of the oedometer test is " + readable(largest) +
                    " kPa, outside 1 kPa ... 10 MPa: " +
                    (largest < 1.0 ? "a table in MPa? Give --stress-unit MPa (stresses times 1000), "
                                   : "a table in Pa? Convert it to kPa, ") +
                    "or --stress-unit kPa if the value is right");
    const auto strained =
        std::max_element(rows.begin(), rows.end(),
                         [](const TableRow& a, const TableRow& b) { return a.values.e1 < b.values.e1; });
    if (!(strained->values.e1 > 0.0))
        fail_at(source.path, strained->line,
                source.strain_column + ": the axial strain never rises above " +
                    readable(strained->values.e1) +
                    " %: an oedometer specimen compresses under sigma1 (compression positive)");
    // The strain limit holds for both signs. The stress limit matters when the unit was given,
    // since the range check above is then skipped; otherwise sigma1 is already known to be at most
    // 10000 kPa.
    for (const TableRow& row : rows)
        if (std::fabs(row.values.e1) > 100.0 || std::fabs(row.values.s1) > largest_stress)
            fail_at(source.path, row.line,
                    "an axial strain of " + readable(row.values.e1) + " % or a sigma1 of " +
                        readable(row.values.s1) + " kPa is beyond any oedometer test; check the units");
}

void mirror_axial_strain(std::vector<TableRow>& rows) {
    // Negating 0.0 gives -0.0, and adding 0.0 turns that back into plain 0.0, so that a starting
    // strain of zero does not carry a minus sign into the output. A second call restores the other
    // values.
    for (TableRow& row : rows) row.values.e1 = -row.values.e1 + 0.0;
}

int drop_strain_jitter(const RowsSource& source, std::vector<TableRow>& rows) {
    std::vector<TableRow> kept;
    kept.reserve(rows.size());
    int dropped = 0;
    for (const TableRow& row : rows) {
        // The last kept row holds the largest strain so far, so several small backward steps
        // cannot add up to a large one unnoticed. Rows of equal strain are kept.
        if (kept.empty() || row.values.e1 >= kept.back().values.e1) {
            kept.push_back(row);
            continue;
        }
        const TableRow& reached = kept.back();
        // The relative part grows with the strain reached; near zero strain it vanishes, and the
        // absolute part still leaves room for jitter.
        const double tolerance =
            std::max(strain_jitter_absolute, strain_jitter_relative * std::fabs(reached.values.e1));
        if (reached.values.e1 - row.values.e1 <= tolerance) {
            ++dropped;
            continue;
        }
        fail_at(source.path, row.line,
                source.strain_column + ": the axial strain decreases (" + readable(reached.values.e1) +
                    " on line " + std::to_string(reached.line) + ", " + readable(row.values.e1) +
                    " here), more than the " + readable(tolerance) +
                    " % a logger's jitter explains; the rows must follow the loading");
    }
    // The rows are replaced only once the whole table has passed.
    rows.swap(kept);
    return dropped;
}

// Collects row indexes in keep, adds the peak and the last row, and copies the chosen rows at the
// end. The first row needs no adding, since both ways of choosing begin with index 0. The
// strain-based way looks for the finest even spacing whose rows still fit the target.
std::string thin_rows(const RowsSource& source, std::vector<TableRow>& rows, const Thinning& how, int limit) {
    const std::size_t count = rows.size();
    const std::size_t peak = peak_of_deviator(rows);
    std::vector<std::size_t> keep;
    std::string sentence;
    if (how.mode == Thinning::Mode::every) {
        // A step below 1 is raised to 1, as a step of 0 would keep the loop below at the first row
        // for ever. With n = 3, ten rows give the indexes 0, 3, 6 and 9.
        const std::size_t step = static_cast<std::size_t>(std::max(how.n, 1));
        for (std::size_t i = 0; i < count; i += step) keep.push_back(i);
        sentence = "every " + ordinal(how.n) + " row kept";
    } else {
        const std::size_t target =
            static_cast<std::size_t>(how.mode == Thinning::Mode::count ? std::min(how.n, limit) : limit);
        // The rows stay untouched here, and the empty text tells the caller that nothing was
        // thinned.
        if (count <= target) return std::string();
        // Evenly spaced axial strains from the first to the last row; each
        // takes the first row that reaches it (strains never fall here). Where
        // the record is sparser than the spacing, several strains take one
        // row: the spacing is then narrowed until the rows fill the places.
        // One place is left for the peak.
        const std::size_t places = std::max<std::size_t>(target - 1, 2);
        const double first = rows.front().values.e1, last = rows.back().values.e1;
        // Returns the indexes of the rows that a given spacing picks. It gives up as soon as it
        // has more than places of them, since the callers only need to know that such a spacing
        // does not fit.
        auto select = [&](double spacing) {
            std::vector<std::size_t> picked;
            std::size_t i = 0;
            double k = 0.0;
            for (;;) {
                // The strain is worked out from the whole number k rather than summed up, so
                // rounding errors do not pile up. Where the record is sparse, k jumps: from 0 with
                // a spacing of 1, if the strain 1 is first reached by a row at 3.4, k goes from 1
                // to 4. It rises by at least 1 each time, so the loop moves on.
                const double strain = first + spacing * k;
                if (strain > last) break;
                while (i + 1 < count && rows[i].values.e1 < strain) ++i;
                if (picked.empty() || picked.back() != i) picked.push_back(i);
                // A spacing of 0 arises when the first and last strains are equal; the loop has to
                // stop before it divides by it.
                if (i + 1 == count || picked.size() > places || !(spacing > 0.0)) break;
                // The next strain beyond this row's: a sparse stretch of the record takes one row.
                k = std::max(k + 1.0, std::floor((rows[i].values.e1 - first) / spacing) + 1.0);
            }
            return picked;
        };
        // Below half the finest step of the record every distinct strain has
        // its row: rows that share an axial strain then give one.
        double finest = last - first;
        // Steps of 0 are passed over, or rows that share a strain would make the finest step 0.
        for (std::size_t i = 1; i < count; ++i) {
            const double step = rows[i].values.e1 - rows[i - 1].values.e1;
            if (step > 0.0 && step < finest) finest = step;
        }
        bool saturated = false;
        // For a span of 20 % and 99 places the first spacing is 20 / 98, about 0.204 %.
        double wide = (last - first) / static_cast<double>(places - 1), narrow = 0.5 * finest;
        keep = select(wide);
        // The search below keeps the finest spacing that fits, so its wide end
        // must fit: where each strain of that spacing finds a row of its own
        // (a record dense everywhere), it does not yet.
        for (int widening = 0; widening < 200 && keep.size() + 1 > places; ++widening) {
            // In that example a dense record gives 99 rows, which with the last row is one too
            // many. Widened once to about 0.255 %, the spacing gives 79 and fits.
            wide *= 1.25;
            keep = select(wide);
        }
        // If even the narrow end fits, there is nothing to search for. Take 500 rows that hold
        // only 50 distinct strains: one row for each strain fits into 99 places, and setting wide
        // to narrow makes the loop below do nothing.
        if (wide > narrow && select(narrow).size() + 1 <= places) {
            wide = narrow;
            keep = select(narrow);
            saturated = true;
        }
        // Throughout the search keep belongs to wide, the spacing that fits, while narrow is one
        // that does not. Sixty halvings shrink the gap between them by a factor of 2 to the power
        // 60, so the result lies next to a spacing that gives too many rows.
        for (int halving = 0; halving < 60 && wide > narrow; ++halving) {
            const double middle = 0.5 * (wide + narrow);
            std::vector<std::size_t> picked = select(middle);
            if (picked.size() + 1 <= places) { // + 1: the last row, added below
                wide = middle;
                keep.swap(picked);
            } else {
                narrow = middle;
            }
        }
        const double spacing = wide;
        sentence = saturated
                       ? "evenly in axial strain (each axial strain the logger recorded keeps its first row)"
                       : "evenly in axial strain (one row per " + readable(spacing) + " %)";
    }
    // Room for these two was set aside above: for a target of 100 there are 99 places, so at most
    // 98 picked rows, the last row and the peak.
    keep.push_back(peak);
    keep.push_back(count - 1);
    // The peak was appended out of order and may be a row already chosen, or the last row itself.
    // Sorting restores the order of the table, and unique, which only removes neighbouring
    // duplicates, needs it.
    std::sort(keep.begin(), keep.end());
    keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
    // Only a step the user chose can leave too many rows; the other ways
    // fit the limit by construction.
    if (keep.size() > static_cast<std::size_t>(limit) && how.mode != Thinning::Mode::every)
        fail_file(source.path, "thinning " + std::to_string(count) + " rows left " +
                                   std::to_string(keep.size()) + ", more than the " + std::to_string(limit) +
                                   " a measured file holds; give --every N");
    // The step suggested is the row count divided by limit - 2, rounded up, which leaves room for
    // the peak and the last row. For 1000 rows and a limit of 100 it is 1097 / 98 = 11: every 11th
    // row gives 91, or at most 93 with those two.
    if (keep.size() > static_cast<std::size_t>(limit))
        fail_file(source.path, "--every " + std::to_string(how.n) + " leaves " + std::to_string(keep.size()) +
                                   " of " + std::to_string(count) + " rows, more than the " +
                                   std::to_string(limit) + " a measured file holds; choose --every " +
                                   std::to_string((count + static_cast<std::size_t>(limit) - 3) /
                                                  static_cast<std::size_t>(limit - 2)) +
                                   " or more, or --rows N");
    // Has to be read before the swap, after which the index peak no longer points to the same row.
    const int peak_line = rows[peak].line;
    std::vector<TableRow> kept;
    kept.reserve(keep.size());
    for (std::size_t k : keep) kept.push_back(rows[k]);
    rows.swap(kept);
    return std::to_string(count) + " rows thinned to " + std::to_string(rows.size()) +
           " (a measured file holds " + std::to_string(limit) + "): " + sentence +
           ", keeping the first row, the peak deviator (line " + std::to_string(peak_line) +
           ") and the last row";
}

} // namespace korvo
