#include "selection.h"

#include <cmath>

#include "random_draws.h"

namespace dorn {

namespace {

constexpr double least_fraction = 0.001;
constexpr int tournament_size = 5;

// Fitness / AvgFitness is meaningless when the average is 0 (a failed
// generation, or every fitness scaled to 0); every parent then counts alike.
bool AverageUsable(const EngineState& s) {
    const double avg = s.fitness_stats.AvgFitness;
    return avg > 0.0 && std::isfinite(avg);
}

void PrepareStochasticRemainder(EngineState& s) {
    const int places = s.params.PopSize;
    const int parents = s.ActualPopSize;
    SelectionPool& pool = s.pool;
    int filled = 0;
    if (!AverageUsable(s)) {
        for (; filled < places; ++filled) pool.index[filled] = static_cast<u8>(filled % parents);
        pool.remaining = static_cast<u8>(places);
        return;
    }

    double fraction[max_population] = {};
    for (int j = 0; j < parents; ++j) {
        const double expected = s.pop[j].Fitness / s.fitness_stats.AvgFitness;
        const double whole = std::trunc(expected);
        fraction[j] = expected - whole;
        if (!(fraction[j] >= least_fraction)) fraction[j] = 0.0; // a non-finite share wins nothing
        for (double k = 0; k < whole && filled < places; k += 1.0) pool.index[filled++] = static_cast<u8>(j);
    }
    // Fractions win the remaining places by coin tosses, walking the parents cyclically.
    while (filled < places) {
        bool any_fraction = false;
        for (int j = 0; j < parents && filled < places; ++j) {
            if (fraction[j] < least_fraction) continue;
            any_fraction = true;
            if (Flip(s.rng, fraction[j])) {
                pool.index[filled++] = static_cast<u8>(j);
                if (s.params.RemoveFailed == 0) fraction[j] = 0.0;
            }
        }
        if (!any_fraction) break;
    }
    // No fraction left although places remain (fewer parents than places,
    // all with whole expectations): the rest is drawn fitness-proportionally.
    while (filled < places) pool.index[filled++] = static_cast<u8>(RouletteWheel(s));
    pool.remaining = static_cast<u8>(places);
}

void PrepareDeterministicSampling(EngineState& s) {
    const int places = s.params.PopSize;
    const int parents = s.ActualPopSize;
    int filled = 0;
    if (AverageUsable(s)) {
        for (int j = 0; j < parents && filled < places; ++j) {
            const double copies = RoundHalfAway(s.pop[j].Fitness / s.fitness_stats.AvgFitness);
            for (double k = 0; k < copies && filled < places; k += 1.0) {
                s.pool.index[filled++] = static_cast<u8>(j);
            }
        }
    }
    u8 order[max_population];
    const int count = OrderByFitness(s, order);
    for (int k = 0; filled < places; ++k) s.pool.index[filled++] = order[k % count];
}

void PrepareTournament(EngineState& s) {
    for (int place = 0; place < s.params.PopSize; ++place) {
        int winner = -1;
        double best = -1.0;
        for (int k = 0; k < tournament_size; ++k) {
            const int candidate = RouletteWheel(s);
            if (winner < 0) winner = candidate;
            if (s.pop[candidate].Fitness > best) {
                best = s.pop[candidate].Fitness;
                winner = candidate;
            }
        }
        s.pool.index[place] = static_cast<u8>(winner);
    }
}

} // namespace

int OrderByFitness(const EngineState& s, u8* order) {
    const int n = s.ActualPopSize < max_population ? s.ActualPopSize : max_population;
    for (int i = 0; i < n; ++i) order[i] = static_cast<u8>(i);
    // Neighbours change places only when the first is strictly smaller: equal
    // fitness keeps index order.
    for (int pass = 0; pass + 1 < n; ++pass) {
        for (int i = 0; i + 1 < n - pass; ++i) {
            if (s.pop[order[i]].Fitness < s.pop[order[i + 1]].Fitness) {
                const u8 t = order[i];
                order[i] = order[i + 1];
                order[i + 1] = t;
            }
        }
    }
    return n;
}

int RouletteWheel(EngineState& s) {
    const double r = RandomReal(s.rng, 0.0, s.fitness_stats.SumFitness);
    const int last = s.ActualPopSize - 1;
    double running = 0.0;
    for (int i = 0; i < last; ++i) {
        running += s.pop[i].Fitness;
        if (running >= r) return i;
    }
    return last;
}

void PrepareSelection(EngineState& s) {
    switch (s.params.Selection) {
    case 2:
        PrepareStochasticRemainder(s);
        break;
    case 3:
        PrepareDeterministicSampling(s);
        break;
    case 4:
        PrepareTournament(s);
        break;
    default:
        break;
    }
}

int SelectParent(EngineState& s) {
    switch (s.params.Selection) {
    case 1:
        return RouletteWheel(s);
    case 2: {
        // Without replacement: draw one of the places left and close the gap
        // with the last of them. When an odd number of offspring places asks
        // for one pick more than the pool holds, that pick is a roulette draw.
        SelectionPool& pool = s.pool;
        if (pool.remaining == 0) return RouletteWheel(s);
        --pool.remaining;
        const int c = pool.remaining;
        const int p = RandomInt(s.rng, 0, c);
        const int chosen = pool.index[p];
        pool.index[p] = pool.index[c];
        return chosen;
    }
    case 3:
    case 4:
        return s.pool.index[RandomInt(s.rng, 0, s.params.PopSize - 1)];
    default:
        return 0;
    }
}

} // namespace dorn
