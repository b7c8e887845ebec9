#include "fitness.h"

#include <cmath>

namespace dorn {

namespace {

struct Moments {
    double sum = 0.0;
    double avg = 0.0;
    double min = 0.0;
    double max = 0.0;
    double var = 0.0;
    double sd = 0.0;
    int best = 0;
};

// Running sums start from individual 0; the first of equal maxima wins.
template <typename Value> Moments Describe(const EngineState& s, Value value) {
    Moments m;
    const int n = s.ActualPopSize;
    if (n == 0) return m;
    double sum = value(s.pop[0]);
    double squares = sum * sum;
    m.min = m.max = sum;
    for (int i = 1; i < n; ++i) {
        const double x = value(s.pop[i]);
        sum += x;
        squares += x * x;
        if (x < m.min) m.min = x;
        if (x > m.max) {
            m.max = x;
            m.best = i;
        }
    }
    m.sum = sum;
    m.avg = sum / n;
    m.var = squares / n - m.avg * m.avg;
    if (m.var < 0.0) m.var = 0.0;
    m.sd = std::sqrt(m.var);
    return m;
}

} // namespace

ObjectivesCheck CheckObjectives(EngineState& s) {
    const int pop_size = s.params.PopSize;
    s.ActualPopSize = s.params.PopSize;
    for (int i = 0; i < pop_size; ++i) {
        // An infinite or undefined objective is no score at all: counted as a
        // failed evaluation, it cannot poison the sums, the best objective
        // kept in the environment or the fitness scaling.
        if (!std::isfinite(s.pop[i].Objective)) s.pop[i].Objective = 0.0;
        s.pop[i].Fitness = s.pop[i].Objective;
    }

    if (s.params.RemoveFailed != 0) {
        int kept = 0;
        for (int i = 0; i < pop_size; ++i) {
            // A failed simulation scores exactly 0: it stays a parent with a tiny objective.
            if (s.pop[i].Objective == 0.0) s.pop[i].Objective = 0.01;
            if (s.pop[i].Objective > 0.0) {
                if (kept != i) s.pop[kept] = s.pop[i];
                ++kept;
            }
        }
        s.ActualPopSize = static_cast<u8>(kept);
        if (kept == 0) {
            s.ActualPopSize = s.params.PopSize;
            for (int i = 0; i < pop_size; ++i) {
                s.pop[i].Objective = 0.01;
                s.pop[i].Fitness = 0.01;
            }
            return ObjectivesCheck::failed_all_removed;
        }
        return ObjectivesCheck::ok;
    }

    for (int i = 0; i < pop_size; ++i) {
        if (s.pop[i].Objective > 0.01) return ObjectivesCheck::ok;
    }
    return ObjectivesCheck::failed_all_low;
}

int ObjectiveStatistics(EngineState& s) {
    const Moments m = Describe(s, [](const Individual& x) { return x.Objective; });
    ObjectiveStats& o = s.objective_stats;
    o.MaxObjective = m.max;
    o.AvgObjective = m.avg;
    o.MinObjective = m.min;
    o.VarObjective = m.var;
    o.SdObjective = m.sd;
    return m.best;
}

void FitnessStatistics(EngineState& s) {
    const Moments m = Describe(s, [](const Individual& x) { return x.Fitness; });
    FitnessStats& f = s.fitness_stats;
    f.SumFitness = m.sum;
    f.AvgFitness = m.avg;
    f.MinFitness = m.min;
    f.MaxFitness = m.max;
    f.VarFitness = m.var;
    f.SdFitness = m.sd;
}

void ShareFitness(EngineState& s, double sigma_share, double alpha_share) {
    if (sigma_share <= 0.0) return;
    const int n = s.ActualPopSize;
    const int nvar = s.params.NVariabs;
    for (int i = 0; i < n; ++i) {
        double niche_count = 0.0;
        for (int j = 0; j < n; ++j) {
            double squares = 0.0;
            for (int v = 0; v < nvar; ++v) {
                // A variable held fixed (Min = Max, a window of zero width) has the same
                // value in every individual and adds no distance; dividing by its width
                // would turn every distance into NaN and silently switch sharing off.
                const double width = s.var[v].XLmax - s.var[v].XLmin;
                if (!(width > 0.0)) continue;
                const double diff = (s.pop[i].phenotype[v] - s.pop[j].phenotype[v]) / width;
                squares += diff * diff;
            }
            double d = std::sqrt(squares / nvar);
            if (d > 1.0) d = 1.0;
            if (d < sigma_share) niche_count += 1.0 - std::pow(d / sigma_share, alpha_share);
        }
        if (niche_count < 1.0) niche_count = 1.0;
        s.pop[i].Fitness /= niche_count;
    }
}

void ScaleFitness(EngineState& s) {
    const double c = s.params.FMultiple;
    const double avg = s.fitness_stats.AvgFitness;
    const double max = s.fitness_stats.MaxFitness;
    const double min = s.fitness_stats.MinFitness;
    double a = 1.0;
    double b = 0.0;
    if (min > (c * avg - max) / (c - 1.0)) {
        // The best gets C times the average and the minimum stays non-negative.
        const double delta = max - avg;
        if (delta != 0.0) {
            a = (c - 1.0) * avg / delta;
            b = avg * (max - c * avg) / delta;
        }
    } else {
        // Stretch as far as possible: the minimum maps to 0, the average stays.
        const double delta = avg - min;
        if (delta != 0.0) {
            a = avg / delta;
            b = -min * avg / delta;
        }
    }
    for (int i = 0; i < s.ActualPopSize; ++i) {
        double f = a * s.pop[i].Fitness + b;
        if (f < 0.0) f = 0.0;
        s.pop[i].Fitness = f;
    }
}

} // namespace dorn
