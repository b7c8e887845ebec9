// The key of a kept served run is the request's values as the server reads
// them: two candidates share a run exactly when they would be sent the same
// line, the 18 material values with three decimals and the laws' optional
// values (the stiffness exponent, the state law) with six.
#include "served_run_cache.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<double> line_with(std::vector<double> optional) {
    std::vector<double> line(18, 1.0);
    line[1] = 40.0;
    line.insert(line.end(), optional.begin(), optional.end());
    return line;
}

TEST(ServedRunCacheKey, SameKeyExactlyWhenTheRequestLineIsTheSame) {
    struct Case {
        const char* what;
        std::vector<double> a, b;
        bool same;
    } cases[] = {
        {"18 values, equal", line_with({}), line_with({}), true},
        {"E differs below the third decimal", line_with({}),
         [] {
             std::vector<double> l = line_with({});
             l[1] = 40.0001;
             return l;
         }(),
         true},
        {"E differs in the third decimal", line_with({}),
         [] {
             std::vector<double> l = line_with({});
             l[1] = 40.001;
             return l;
         }(),
         false},
        {"the exponent m differs", line_with({0.5, 100.0}), line_with({0.6, 100.0}), false},
        {"m differs in the sixth decimal", line_with({0.5, 100.0}), line_with({0.500001, 100.0}), false},
        {"m differs below the sixth decimal", line_with({0.5, 100.0}), line_with({0.5000001, 100.0}), true},
        {"optional values or none", line_with({}), line_with({0.0, 100.0}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(korvo::ServedRunCache::key(c.a) == korvo::ServedRunCache::key(c.b), c.same) << c.what;
}

} // namespace
