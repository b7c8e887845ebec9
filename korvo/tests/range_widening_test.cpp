// Search ranges widened where the answer sits at a bound the data set drew:
// on that side only, within the model's limits, never into a neighbouring
// threshold's range; and the record that lets --continue take them up.
#include "range_widening.h"

#include "korvo_error.h"
#include "korvo_state.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

namespace {

using korvo::SearchRanges;
using korvo_test::TempDir;

// A sand's ranges as the first estimates give them: thresholds in order,
// ranges meeting at 1.2 and 6.0.
SearchRanges sand_ranges(bool peak) {
    // The position is the variable's number in the cases below: E is 1, nu 2, kf1 6, kf2 7, kf3
    // 12, phir 13 and psir 17. Equal ends, as in {1, 1}, mean a held value. Without a peak only
    // variable 8 changes, to {0, 0}, and kf2's range then no longer limits kf1.
    return {
        {2, 2},      {10, 40},    {0.1, 0.45},
        {0, 0},      {5, 30},     {1, 1},
        {0.05, 1.2}, {1.2, 6},    peak ? std::pair<double, double>{34, 40} : std::pair<double, double>{0, 0},
        {0.5, 0.5},  {1.5, 1.5},  {1, 1},
        {6, 20},     {28, 36},    {6, 6},
        {1, 1},      {-0.6, 0.6}, {-10, 20}};
}

// The centre of every range.
std::vector<double> centres(const SearchRanges& r) {
    // The middle of a range with width lies away from both bounds, so only the variable a case
    // sets afterwards can sit at one. A held range has its middle on both bounds at once and must
    // still not widen.
    std::vector<double> v;
    for (const auto& range : r) v.push_back((range.first + range.second) / 2.0);
    return v;
}

TEST(RangeWidening, OnlyTheSideAtABoundTheDataSetDrewWithinTheModelAndTheThresholdsOrder) {
    // variable is the index into the ranges, and value is the answer put there while all others
    // stay at their centres. min and max are given also where nothing widens; they are then the
    // old range.
    struct Case {
        const char* what;
        bool peak;
        int variable;
        double value;
        bool widened;
        double min, max; // expected range
    };
    // A side moves by the range's width and then stops at the limit. E from 10 to 40 goes up by 30
    // to 70; downwards 10 - 30 would be negative, so it stops at 0.1. nu would reach 0.45 + 0.35 =
    // 0.8 and stops at 0.49, psir 20 + 30 = 50 and stops at 45. Without a peak kf1 goes to 1.2 +
    // 1.15 = 2.35, still below kf3's 6.
    const Case cases[] = {
        {"E at its upper bound: up by the width", true, 1, 40.0, true, 10, 70},
        {"E at its lower bound: down, never to 0", true, 1, 10.0, true, 0.1, 40},
        {"nu at 0.45: up to the model's 0.49", true, 2, 0.45, true, 0.1, 0.49},
        {"phir at its upper bound", true, 13, 36.0, true, 28, 44},
        {"phir at its lower bound", true, 13, 28.0, true, 20, 36},
        {"psir at its upper bound: up to the model's 45", true, 17, 20.0, true, -10, 45},
        {"kf3 at its upper bound: up", true, 12, 20.0, true, 6, 34},
        {"kf3 at its lower bound: kf2's range ends there", true, 12, 6.0, false, 6, 20},
        {"kf2 at its lower bound: kf1's range ends there", true, 7, 1.2, false, 1.2, 6},
        {"kf1 at its upper bound: kf2's range begins there", true, 6, 1.2, false, 0.05, 1.2},
        {"kf1 at its lower bound: down to the model's 0.01", true, 6, 0.05, true, 0.01, 1.2},
        {"without a peak kf1 reaches to kf3's range", false, 6, 1.2, true, 0.05, 2.35},
        {"a value inside its range", true, 1, 25.0, false, 10, 40},
        {"a held value", true, 5, 1.0, false, 1, 1},
    };
    for (const Case& c : cases) {
        SearchRanges r = sand_ranges(c.peak);
        const SearchRanges before = r;
        std::vector<double> v = centres(r);
        v[static_cast<std::size_t>(c.variable)] = c.value;
        // The ranges are changed in place and the result tells which were widened, empty for none.
        // The values go in as a bare pointer without a length, so there must be one for each
        // range, as centres gives.
        const auto widened = korvo::widen_ranges_at_bounds(r, v.data());
        EXPECT_EQ(!widened.empty(), c.widened) << c.what;
        // A small tolerance, because widths such as 1.2 - 0.05 are not exact in binary.
        EXPECT_NEAR(r[static_cast<std::size_t>(c.variable)].first, c.min, 1e-12) << c.what;
        EXPECT_NEAR(r[static_cast<std::size_t>(c.variable)].second, c.max, 1e-12) << c.what;
        for (std::size_t i = 0; i < r.size(); ++i)
            if (static_cast<int>(i) != c.variable) {
                // Exact equality here: a range that was not at a bound must not be touched at all,
                // not even by rounding.
                EXPECT_EQ(r[i], before[i]) << c.what << ": variable " << i;
            }
        // The thresholds stay in order for every candidate of the new ranges.
        if (c.peak) {
            // Checked only with a peak: without one kf1's new range may reach over the start of
            // kf2's, as 2.35 against 1.2 shows.
            EXPECT_LE(r[6].second, r[7].first) << c.what;
        }
        EXPECT_LE(r[7].second, r[12].first) << c.what;
        EXPECT_LE(r[6].second, r[12].first) << c.what;
    }
    // nu at the model's limit widens no further.
    SearchRanges r = sand_ranges(true);
    // The range already ends at the limit and the value sits there, so there is no room to widen
    // and nothing may be reported as widened.
    r[2] = {0.1, 0.49};
    std::vector<double> v = centres(r);
    v[2] = 0.49;
    EXPECT_TRUE(korvo::widen_ranges_at_bounds(r, v.data()).empty());
}

// A series' ranges with the stiffness and the state law after the 18: a law
// value at a bound its data set drew widens within the law's limits, one at
// the model's own limit (m at 1) stays, and the index void ratios keep apart.
TEST(RangeWidening, TheLawsWithinTheirLimits) {
    SearchRanges laws = sand_ranges(true);
    const SearchRanges law_ranges = {{0, 1},   {100, 100}, {1, 1},  {0.9, 1.1}, {0.5, 0.7},
                                     {7, 16},  {1, 1},     {0, 6},  {2, 10}};
    // The law ranges follow the 18 of the sand, so their first has index 18: m is 18, e_max 21,
    // e_min 22, Q 23, a_phi 25 and a_psi 26.
    laws.insert(laws.end(), law_ranges.begin(), law_ranges.end());
    struct Case {
        const char* what;
        int variable;
        double value;
        bool widened;
        double min, max;
    };
    // The same step of one width, cut at the law's limits: Q would go to 16 + 9 = 25 and stops at
    // 20, or to 7 - 9 = -2 and stops at 5; a_phi would go to 12 and stops at 7.5. e_max down by
    // 0.2 arrives at 0.7, just where e_min's range ends, and e_min up by 0.2 at 0.9, where e_max's
    // begins.
    const Case cases[] = {
        {"Q at its upper bound: up to 20", 23, 16.0, true, 7, 20},
        {"Q at its lower bound: down to 5", 23, 7.0, true, 5, 16},
        {"a_phi at its upper bound: up to 7.5", 25, 6.0, true, 0, 7.5},
        {"a_psi at its lower bound: down to 0", 26, 2.0, true, 0, 10},
        {"m at 1, the model's limit", 18, 1.0, false, 0, 1},
        {"e_max at its lower bound: down to where e_min's range ends", 21, 0.9, true, 0.7, 1.1},
        {"e_min at its upper bound: up to where e_max's range begins", 22, 0.7, true, 0.5, 0.9},
        {"e_max at its upper bound: up", 21, 1.1, true, 0.9, 1.3},
    };
    for (const Case& c : cases) {
        SearchRanges r = laws;
        std::vector<double> v = centres(r);
        v[static_cast<std::size_t>(c.variable)] = c.value;
        const auto widened = korvo::widen_ranges_at_bounds(r, v.data());
        EXPECT_EQ(!widened.empty(), c.widened) << c.what;
        EXPECT_NEAR(r[static_cast<std::size_t>(c.variable)].first, c.min, 1e-12) << c.what;
        EXPECT_NEAR(r[static_cast<std::size_t>(c.variable)].second, c.max, 1e-12) << c.what;
        for (std::size_t i = 0; i < r.size(); ++i)
            if (static_cast<int>(i) != c.variable) {
                EXPECT_EQ(r[i], laws[i]) << c.what << ": variable " << i;
            }
        // The ranges may touch but not overlap, so no candidate can have e_min above e_max.
        EXPECT_LE(r[22].second, r[21].first) << c.what;
    }
}

TEST(RangeWidening, RecordReadsBackAndNamesItsFileWhenDamaged) {
    TempDir dir;
    const std::string ga = dir / "p.GA";
    // Before anything is written, a missing record is an ordinary answer, present = false, and not
    // an error.
    EXPECT_FALSE(korvo::read_widened_ranges(ga).present);
    SearchRanges r = sand_ranges(true);
    // A bound with many digits, which would show if the record were written with too few of them.
    r[1] = {10, 55.123456789};
    // The last two arguments are left out and must read back as no continuation ended and none
    // due, which is checked further down.
    korvo::write_widened_ranges(ga, 2, r);
    EXPECT_EQ(korvo::widened_ranges_file(ga), dir / "p.widened");
    const korvo::WidenedRanges back = korvo::read_widened_ranges(ga);
    ASSERT_TRUE(back.present);
    EXPECT_EQ(back.widenings, 2);
    ASSERT_EQ(back.ranges.size(), r.size());
    for (std::size_t i = 0; i < r.size(); ++i) {
        // The tolerance grows with the bound, about 6E-11 for 55.12, and the added 1 keeps it
        // above zero for bounds that are 0.
        EXPECT_NEAR(back.ranges[i].first, r[i].first, 1e-12 * (1 + std::fabs(r[i].first))) << i;
        EXPECT_NEAR(back.ranges[i].second, r[i].second, 1e-12 * (1 + std::fabs(r[i].second))) << i;
    }
    // p.GA itself is never written in this test, only its name is used, so these ranges can come
    // only from the record beside it.
    EXPECT_EQ(korvo::current_search_ranges(ga), back.ranges);
    // Written on Windows: CRLF line ends read the same.
    {
        // Binary mode on both sides, so that no library changes the line ends under test. The
        // whole text is in memory before the same file is opened for writing, which empties it.
        std::ifstream in(korvo::widened_ranges_file(ga), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string crlf;
        for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        // The unnamed stream is closed at the end of the statement, so the text is on disk before
        // the next line reads it.
        std::ofstream(korvo::widened_ranges_file(ga), std::ios::binary) << crlf;
    }
    EXPECT_EQ(korvo::read_widened_ranges(ga).ranges, back.ranges);
    EXPECT_EQ(korvo::read_widened_ranges(ga).continuations, 0);
    EXPECT_FALSE(korvo::read_widened_ranges(ga).still_rising);
    // The polish's continuations that have ended and whether one more is
    // due, with either line end; a record without them has none due.
    korvo::write_widened_ranges(ga, 3, r, 1, true);
    // The first pass reads the record as it was written; the second turns that same file to CRLF
    // and must find the same values.
    for (const bool crlf : {false, true}) {
        if (crlf) {
            std::ifstream in(korvo::widened_ranges_file(ga), std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::string windows;
            for (char ch : text) windows += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
            in.close();
            std::ofstream(korvo::widened_ranges_file(ga), std::ios::binary) << windows;
        }
        const korvo::WidenedRanges going_on = korvo::read_widened_ranges(ga);
        EXPECT_EQ(going_on.widenings, 3) << crlf;
        EXPECT_EQ(going_on.continuations, 1) << crlf;
        EXPECT_TRUE(going_on.still_rising) << crlf;
        EXPECT_EQ(going_on.ranges, back.ranges) << crlf;
    }
    for (const char* first_line : {"widenings 1 continuations x rising 1", "widenings 1 continuations 1 rising 2",
                                   "widenings 1 continuations 1"}) {
        std::ofstream(korvo::widened_ranges_file(ga), std::ios::binary) << first_line << "\nrho 2 2\n";
        try {
            korvo::read_widened_ranges(ga);
            ADD_FAILURE() << "read: " << first_line;
        } catch (const korvo::KorvoError& error) {
            EXPECT_NE(std::string(error.what()).find("p.widened: line 1"), std::string::npos) << error.what();
        }
    }
    // The optional laws' values the GA file searches beyond the 18 are kept.
    SearchRanges laws = r;
    // Fills up to the largest number of parameters. The upper bound grows with the position, 18.5
    // for the first one added, so the ranges differ and a lost or shifted last one would show.
    while (laws.size() < static_cast<std::size_t>(korvo::max_parameters))
        laws.push_back({0.5, 0.5 + laws.size()});
    korvo::write_widened_ranges(ga, 0, laws);
    EXPECT_EQ(korvo::read_widened_ranges(ga).ranges.size(), laws.size());
    EXPECT_EQ(korvo::read_widened_ranges(ga).ranges.back(), laws.back());
    korvo::write_widened_ranges(ga, 2, r);
    // Replaces the good record just written. E's lower bound 40 lies above its upper 10, and the
    // error must name both the file and the variable.
    std::ofstream(korvo::widened_ranges_file(ga), std::ios::binary) << "widenings 1\nrho 2 2\nE 40 10\n";
    try {
        korvo::read_widened_ranges(ga);
        ADD_FAILURE() << "a damaged record was read";
    } catch (const korvo::KorvoError& error) {
        const std::string what = error.what();
        EXPECT_NE(what.find("p.widened"), std::string::npos) << what;
        EXPECT_NE(what.find("E"), std::string::npos) << what;
    }
    // Forgetting brings back the state the test began with: no record present, and reading it is
    // again no error.
    korvo::forget_widened_ranges(ga);
    EXPECT_FALSE(korvo::read_widened_ranges(ga).present);
}

} // namespace
