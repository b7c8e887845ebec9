#include "reproduction.h"

#include "coding.h"
#include "genotype.h"
#include "random_draws.h"
#include "selection.h"

namespace dorn {

namespace {

void RandomGenes(EngineState& s, Individual& x) {
    for (int k = 0; k < s.LChrom; ++k) x.genotype[k] = RandomInt(s.rng, 0, 1);
}

// Crossing points of one pair: NXPoints distinct values in 1 .. LChrom - 2,
// ascending, the unused entries left at LChrom. The parameter and environment
// readers refuse a chromosome too short to hold that many distinct points.
void DrawCrossPoints(EngineState& s) {
    const int count = s.params.NXPoints;
    u8* x = s.jCross_CO;
    x[0] = RandomInt(s.rng, 1, s.LChrom - 2);
    for (int k = 1; k < count; ++k) {
        bool distinct = false;
        while (!distinct) {
            x[k] = RandomInt(s.rng, 1, s.LChrom - 2);
            distinct = true;
            for (int e = 0; e < k; ++e) distinct = distinct && x[e] != x[k];
        }
    }
    u8 sorted[max_cross_points];
    for (int k = 0; k < count; ++k) {
        int smallest = 0;
        for (int e = 1; e < count; ++e) {
            if (x[e] < x[smallest]) smallest = e;
        }
        sorted[k] = x[smallest];
        x[smallest] = s.LChrom;
    }
    for (int k = 0; k < count; ++k) x[k] = sorted[k];
}

// Genes [from, to) of both children; exchanged ranges take the other parent.
// At every position mate1's gene is mutated before mate2's.
void CopyRange(EngineState& s, Individual& child1, Individual& child2, const Individual& mate1,
               const Individual& mate2, int from, int to, bool exchanged) {
    for (int k = from; k < to; ++k) {
        const u8 from_mate1 = Mutate(s, mate1.genotype[k]);
        const u8 from_mate2 = Mutate(s, mate2.genotype[k]);
        child1.genotype[k] = exchanged ? from_mate2 : from_mate1;
        child2.genotype[k] = exchanged ? from_mate1 : from_mate2;
    }
}

} // namespace

void InitPopulation(EngineState& s) {
    for (int i = 0; i < s.params.PopSize; ++i) {
        RandomGenes(s, s.pop[i]);
        s.pop[i].Telomer = s.params.TelomerLength;
        s.pop[i].Status = s.params.PopSize;
    }
    PlaceWindow(s);
}

u8 Mutate(EngineState& s, u8 bit) {
    if (!Flip(s.rng, s.params.PMutation)) return bit;
    ++s.MutCount;
    return bit == 1 ? 0 : 1;
}

void Crossover(EngineState& s, int p, int mate1, int mate2) {
    for (int k = 0; k < max_cross_points; ++k) s.jCross_CO[k] = s.LChrom;
    const bool crossed = Flip(s.rng, s.params.PCross);
    if (crossed) ++s.CrossCount;
    if (crossed && s.params.NXPoints > 0) DrawCrossPoints(s);

    const Individual& m1 = s.pop[mate1];
    const Individual& m2 = s.pop[mate2];
    Individual& c1 = s.offspring[p];
    Individual& c2 = s.offspring[p + 1];
    // Children start as fresh, unevaluated records: under strategy 0 a child
    // takes the place of an elite copy and must not keep its objective and
    // fitness. Their telomere and status are set by the caller.
    c1 = Individual{};
    c2 = Individual{};
    for (int k = 0; k < max_cross_points; ++k) c1.XPoints[k] = c2.XPoints[k] = s.jCross_CO[k];
    c1.Parents[0] = static_cast<u8>(mate1);
    c1.Parents[1] = static_cast<u8>(mate2);
    c2.Parents[0] = static_cast<u8>(mate2);
    c2.Parents[1] = static_cast<u8>(mate1);

    const int length = s.LChrom;
    if (!crossed) {
        CopyRange(s, c1, c2, m1, m2, 0, length, false);
    } else if (s.params.NXPoints > 0) {
        const u8* x = s.jCross_CO;
        CopyRange(s, c1, c2, m1, m2, 0, x[0], false);
        CopyRange(s, c1, c2, m1, m2, x[1], x[2], false);
        CopyRange(s, c1, c2, m1, m2, x[3], x[4], false);
        CopyRange(s, c1, c2, m1, m2, x[0], x[1], true);
        CopyRange(s, c1, c2, m1, m2, x[2], x[3], true);
        CopyRange(s, c1, c2, m1, m2, x[4], length, true);
    } else {
        for (int k = 0; k < length; ++k) {
            const bool straight = RandomInt(s.rng, 0, 1) == 1;
            CopyRange(s, c1, c2, m1, m2, k, k + 1, !straight);
        }
    }
}

void MoveWindow(EngineState& s) {
    for (int i = 0; i < s.params.PopSize; ++i) {
        for (int v = 0; v < s.params.NVariabs; ++v) {
            const Variable& var = s.var[v];
            for (int k = 0; k < var.RandomBits; ++k)
                s.offspring[i].genotype[var.StartPos + k] = RandomInt(s.rng, 0, 1);
        }
    }
    PlaceWindow(s);
    s.window_moved = true;
}

void ApplyTelomeres(EngineState& s) {
    const int pop_size = s.params.PopSize;
    const int telomer_length = s.params.TelomerLength;
    for (int i = 0; i < pop_size; ++i) {
        s.offspring[i].Status = s.params.PopSize;
        s.offspring[i].Telomer = s.params.TelomerLength;
    }
    if (!s.window_moved) {
        // An unchanged genotype inherits its parent's telomere less one; the
        // copy that would reach 0 is replaced by random genes.
        for (int i = 0; i < pop_size; ++i) {
            int c = telomer_length + 1;
            for (int j = 0; j < s.ActualPopSize; ++j) {
                if (SameGenes(s.offspring[i], s.pop[j], s.LChrom) && s.pop[j].Telomer < c)
                    c = s.pop[j].Telomer;
            }
            if (c > 1) {
                s.offspring[i].Telomer = static_cast<u8>(c - 1);
            } else {
                RandomGenes(s, s.offspring[i]);
            }
        }
    }
    for (int i = 0; i < pop_size; ++i) s.pop[i] = s.offspring[i];
}

void Generation(EngineState& s, bool move_window) {
    const int pop_size = s.params.PopSize;
    const int strategy = s.params.Strategy;
    s.MutCount = 0;
    s.CrossCount = 0;
    PrepareSelection(s);

    // An order of indices: the records stay in place, so the pool's indices stay valid.
    u8 order[max_population];
    const int parents = OrderByFitness(s, order);

    double copies = RoundHalfAway(pop_size * s.params.GenGap);
    if (copies > pop_size - 2) copies = pop_size - 2;
    if (copies < 0.0) copies = 0.0;
    const int ncopy = static_cast<int>(copies);
    for (int p = 0; p < ncopy; ++p) {
        const int parent = (strategy == 4) ? SelectParent(s) : order[p % parents];
        s.offspring[p] = s.pop[parent];
    }

    int p = (strategy == 0) ? 0 : ncopy;
    do {
        const int mate1 = SelectParent(s);
        const int mate2 = SelectParent(s);
        Crossover(s, p, mate1, mate2);
        p += 2;
    } while (p < pop_size);

    if (move_window) MoveWindow(s);
    ApplyTelomeres(s);
    s.ActualPopSize = s.params.PopSize;
    ++s.IterGA;
}

void SteadyState(EngineState& s) {
    PrepareSelection(s);
    const int mate1 = SelectParent(s);
    const int mate2 = SelectParent(s);
    Crossover(s, 0, mate1, mate2);
    // The children are new genotypes: one above TelomerLength makes the
    // telomere rule give them TelomerLength, unless they repeat a member of
    // the population, whose telomere then rules.
    s.offspring[0].Telomer = static_cast<u8>(s.params.TelomerLength + 1);
    s.offspring[1].Telomer = static_cast<u8>(s.params.TelomerLength + 1);
    s.pop[mate1] = s.offspring[0];
    s.pop[mate2] = s.offspring[1];
    for (int i = 0; i < s.params.PopSize; ++i) s.offspring[i] = s.pop[i];
    ApplyTelomeres(s);
    s.ActualPopSize = s.params.PopSize;
    ++s.IterGA;
}

void Reproduce(EngineState& s) {
    const Parameters& p = s.params;
    if (p.Strategy == 3) {
        SteadyState(s);
        return;
    }
    if (p.DIperiod > 0) {
        if (s.DImpact == p.DIperiod) {
            Generation(s, true);
            s.DImpact = 0;
        } else {
            Generation(s, false);
        }
        return;
    }
    if (s.DIauto > p.GACounterMax / 5 || s.DIauto > 50) {
        Generation(s, true);
        s.DIauto = 0;
        s.BestObjective = 0.0;
    } else {
        Generation(s, false);
    }
}

} // namespace dorn
