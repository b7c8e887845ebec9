/*
 * Carries the Gauss points through a load step: begin_increment clears the increments and records
 * the starting hardening, stress updates then fill the state that count_points tallies, and
 * commit_increment adds the increments to the totals. Of these functions only the commit changes
 * total stress and strain, so a step can be begun again until then.
 */
#include "solve/gauss_point_state.h"

#include "material/compression_cap.h"
#include "model/model_store.h"

namespace kestrin {

int gauss_points_of_kind(int type) {
    switch (type) {
    case kind_T3:
        return 1;
    case kind_Q4:
        return 4;
    case kind_T6:
        return 3;
    case kind_Q8:
    case kind_Q9:
        return 9;
    default:
        return 0;
    }
}

point_counts count_points() {
    point_counts counts{0, 0, 0, 0};
    for (int e = 0; e < model.element_count; ++e) {
        const element_record& el = model.elements[e];
        const int points = gauss_points_of_kind(el.type);
        for (int g = 0; g < points; ++g) {
            if (el.gp_plastic[g] > 0) ++counts.plastic;
            // A point over the limit on both yield values counts once: with CritLimit 0.01, values
            // 0.02 and 0.03 add 1.
            if (el.gp_yield_value[g] > model.settings.CritLimit ||
                el.gp_cap_yield[g] > model.settings.CritLimit)
                ++counts.violated;
            // Grown hardening tells a point that flowed in this step from one that stayed elastic,
            // whose yield value is negative too.
            if (model.vp_midpoint_flow && model.Dt > 0.0 &&
                el.gp_yield_value[g] < -model.settings.CritLimit &&
                el.gp_hardening[g] > el.gp_hardening_start[g])
                ++counts.overshot;
            counts.unbalanced += el.gp_unbalanced[g];
        }
    }
    return counts;
}

static void zero4(double v[4]) {
    v[0] = v[1] = v[2] = v[3] = 0.0;
}

void begin_increment() {
    for (int e = 0; e < model.element_count; ++e) {
        element_record& el = model.elements[e];
        for (int g = 0; g < max_gauss_points; ++g) {
            zero4(el.gp_dstress[g]);
            zero4(el.gp_dstrain[g]);
            zero4(el.gp_vp_strain[g]);
            zero4(el.gp_vp_stress[g]);
            zero4(el.gp_stiffness_mismatch[g]);
            // count_points sums these flags, so a stale one would be counted in the new step.
            el.gp_unbalanced[g] = 0;
            el.gp_hardening_start[g] = el.gp_hardening[g];
            el.gp_relaxed_yield[g] = 0.0;
            el.gp_relaxed_multiplier[g] = 0.0;
            begin_cap_increment(el, g);
        }
    }
}

void restart_increment() {
    for (int e = 0; e < model.element_count; ++e) {
        element_record& el = model.elements[e];
        for (int g = 0; g < max_gauss_points; ++g) el.gp_hardening[g] = el.gp_hardening_start[g];
    }
    // Must follow the restore, because it copies the current hardening into the start value: with
    // start 0.002 and current 0.005, the reverse order would leave both at 0.005.
    begin_increment();
}

void commit_increment() {
    for (int e = 0; e < model.element_count; ++e) {
        element_record& el = model.elements[e];
        const int points = gauss_points_of_kind(el.type);
        for (int g = 0; g < points; ++g) {
            for (int k = 0; k < 4; ++k) {
                el.gp_stress[g][k] += el.gp_dstress[g][k];
                el.gp_strain[g][k] += el.gp_dstrain[g][k];
            }
        }
        for (int g = 0; g < max_gauss_points; ++g) {
            zero4(el.gp_dstress[g]);
            zero4(el.gp_dstrain[g]);
        }
    }
}

} // namespace kestrin
