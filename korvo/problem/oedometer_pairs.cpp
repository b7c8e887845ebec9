#include "oedometer_pairs.h"

#include <cmath>

namespace korvo {

namespace {

// sigma1 of simulated row g (Results column 3, compression positive).
double simulated_axial_stress(const KorvoState& s, int g) {
    return s.Results[static_cast<std::size_t>(g)][3];
}

// The branch of each row of a sequence of sigma1 values, by the turns
// before it; `direction` receives the branch's sign (+1 loading).
template <typename Stress> int branch_of(int row, Stress stress, double& direction) {
    int branch = 0;
    direction = 0.0;
    for (int i = 2; i <= row; ++i) {
        const double step = stress(i) - stress(i - 1);
        if (step == 0.0) continue;
        const double sign = step > 0.0 ? 1.0 : -1.0;
        if (direction != 0.0 && sign != direction) ++branch;
        direction = sign;
    }
    if (direction == 0.0) direction = 1.0;
    return branch;
}

// A measured sigma1 within this much of the simulation's start counts as
// reached: the file's rows carry three decimals.
constexpr double stress_tolerance = 1e-6;

} // namespace

double measured_axial_stress(const KorvoState& s, int row) {
    const auto& d = s.Data[static_cast<std::size_t>(row)];
    return d[10] + d[11];
}

int oedometer_partner(const KorvoState& s, int j) {
    if (s.maxResults < 2) return 0;
    const double start = simulated_axial_stress(s, 1);
    const double target = measured_axial_stress(s, j);
    if (target < start - stress_tolerance * std::fmax(1.0, start)) return -1;
    double direction = 1.0;
    const int branch = branch_of(
        j, [&](int i) { return measured_axial_stress(s, i); }, direction);
    // The first row of the measurement (no step yet) belongs to the first branch.
    int simulated_branch = 0;
    double simulated_direction = 0.0;
    for (int g = 2; g <= s.maxResults; ++g) {
        const double a = simulated_axial_stress(s, g - 1), b = simulated_axial_stress(s, g);
        const double step = b - a;
        if (step != 0.0) {
            const double sign = step > 0.0 ? 1.0 : -1.0;
            if (simulated_direction != 0.0 && sign != simulated_direction) ++simulated_branch;
            simulated_direction = sign;
        }
        if (simulated_branch < branch) continue;
        if (simulated_branch > branch) break;
        const double tolerance = stress_tolerance * std::fmax(1.0, std::fabs(target));
        const double low = std::fmin(a, b) - tolerance, high = std::fmax(a, b) + tolerance;
        if (target >= low && target <= high) return g;
    }
    return 0;
}

double oedometer_measured_strain(const KorvoState& s, int j) {
    double offset = 0.0;
    if (s.maxResults >= 1) {
        const double start = simulated_axial_stress(s, 1);
        // The first loading: rows up to the first fall of sigma1.
        for (int i = 2; i <= s.maxData; ++i) {
            const double a = measured_axial_stress(s, i - 1), b = measured_axial_stress(s, i);
            if (b < a) break;
            if (b >= start && a <= start) {
                const double ea = s.Data[static_cast<std::size_t>(i - 1)][5];
                const double eb = s.Data[static_cast<std::size_t>(i)][5];
                offset = b > a ? ea + (start - a) / (b - a) * (eb - ea) : eb;
                break;
            }
        }
    }
    return s.Data[static_cast<std::size_t>(j)][5] - offset;
}

double oedometer_simulated_strain(const KorvoState& s, int experimental, int simulated) {
    const double target = measured_axial_stress(s, experimental);
    const int g = simulated;
    const auto& before = s.Results[static_cast<std::size_t>(g - 1)];
    const auto& after = s.Results[static_cast<std::size_t>(g)];
    const double span = after[3] - before[3];
    if (span == 0.0) return after[7];
    double t = (target - before[3]) / span;
    t = std::fmin(1.0, std::fmax(0.0, t));
    return before[7] + t * (after[7] - before[7]);
}

} // namespace korvo
