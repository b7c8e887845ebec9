// The hops between the basins of the dilatancy's shape: which points are
// hopped to from an answer, for a table of answers and ranges.
#include "basin_hopping.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvo {
namespace {

constexpr std::size_t kf2 = 7, phip = 8, psif = 16;

// The ranges of an undrained test without a peak: kf2 0.05 ... 7.33 meets
// kf3 7.33 ... 159.23; psif -1 ... 0.6; the others held or free as there.
SearchRanges undrained_ranges() {
    SearchRanges r(18, {0.0, 0.0});
    r[1] = {50.6, 303.8};  // E
    r[2] = {0.1, 0.45};    // nu
    r[kf2] = {0.05, 7.33};
    r[12] = {7.33, 159.23}; // kf3
    r[13] = {25.8, 41.8};   // phir
    r[psif] = {-1.0, 0.6};
    r[17] = {-10.0, 30.0}; // psir
    return r;
}

ParameterSet answer_with(double kf2_value, double psif_value, double phip_value) {
    ParameterSet a{};
    a[1] = 75.2;
    a[2] = 0.248;
    a[kf2] = kf2_value;
    a[phip] = phip_value;
    a[12] = 7.33;
    a[13] = 32.5;
    a[psif] = psif_value;
    a[17] = 1.0;
    return a;
}

TEST(BasinHops, PointsForATableOfAnswers) {
    struct Case {
        const char* name;
        double kf2, psif, phip;
        bool psif_free;
        std::size_t points;
    };
    const Case cases[] = {
        // kf2 where its range meets kf3's: early kf2 x three psif, less the answer.
        {"kf2 at the top, psif inside", 7.33, -0.468, 0.0, true, 5},
        // kf2 turns early already: psif either side only.
        {"kf2 early already", 0.1, -0.468, 0.0, true, 2},
        // psif at its lower bound: the move downwards is cut to nothing.
        {"psif at its lower bound", 7.33, -1.0, 0.0, true, 3},
        {"psif held", 7.33, -0.468, 0.0, false, 1},
        // A friction law with a peak: the dilatancy's shape is the peak's.
        {"a peak", 7.33, -0.468, 38.0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchRanges ranges = undrained_ranges();
        if (!c.psif_free) ranges[psif] = {c.psif, c.psif};
        const ParameterSet answer = answer_with(c.kf2, c.psif, c.phip);
        const std::vector<ParameterSet> points = hop_points(answer, ranges);
        ASSERT_EQ(points.size(), c.points);
        for (const ParameterSet& p : points) {
            // Inside every range, only kf2 and psif moved, never the answer itself.
            for (std::size_t v = 0; v < ranges.size(); ++v) {
                if (v == kf2 || v == psif) {
                    EXPECT_GE(p[v], ranges[v].first);
                    EXPECT_LE(p[v], ranges[v].second);
                } else {
                    EXPECT_EQ(p[v], answer[v]) << v;
                }
            }
            EXPECT_FALSE(p[kf2] == answer[kf2] && p[psif] == answer[psif]);
            // An early kf2 lies near the bottom of its range, well below kf3.
            if (p[kf2] != answer[kf2]) {
                EXPECT_LT(p[kf2], 0.5);
            }
        }
        // No point twice.
        for (std::size_t i = 0; i < points.size(); ++i)
            for (std::size_t j = i + 1; j < points.size(); ++j)
                EXPECT_FALSE(points[i][kf2] == points[j][kf2] && points[i][psif] == points[j][psif]);
    }
}

} // namespace
} // namespace korvo
