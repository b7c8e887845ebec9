/*
 * Measures how far the simulated values of one quantity lie from the measured ones, as a root mean
 * square, and words the figure for display. fit_measure takes its row pairs from
 * compute_objective, so it covers the pairs the objective scores, then looks up both values of
 * each pair. A NaN result means that the quantity is not compared, and fit_caption turns it into
 * an empty text. The state is read, not changed, so its simulated rows must be filled beforehand.
 */
#include "fit_measures.h"

#include "number_text.h"
#include "objective.h"
#include "oedometer_pairs.h"
#include "simulated_results.h"
#include "volumetric_strain.h"

#include <cmath>
#include <limits>

namespace korvo {

namespace {

// Measured columns: 3 u, 4 ev [%], 13 s1/s3, 14 s1'/s3', 15 s1-s3.
int measured_column(FitQuantity quantity) {
    // The switch has no default, so a compiler can warn when a new quantity is left out; the
    // return after it covers values outside the enumeration.
    switch (quantity) {
    case FitQuantity::deviator:
        return 15;
    case FitQuantity::stress_ratio:
        return 13;
    case FitQuantity::pore_pressure:
        return 3;
    case FitQuantity::effective_stress_ratio:
        return 14;
    case FitQuantity::volumetric_strain:
        return volumetric_column;
    case FitQuantity::axial_strain:
        return 5;
    }
    return 15;
}

// Simulated columns: 6 u, 8 s1-s3, 9 s1/s3, 10 s1'/s3'.
double simulated_value(const KorvoState& s, FitQuantity quantity, int row) {
    // Results numbers its columns differently from Data: the deviator is 8 here and 15 there.
    // Volumetric strain has an array of its own, indexed by the same row.
    const auto& r = s.Results[static_cast<std::size_t>(row)];
    switch (quantity) {
    case FitQuantity::deviator:
        return r[8];
    case FitQuantity::stress_ratio:
        return r[9];
    case FitQuantity::pore_pressure:
        return r[6];
    case FitQuantity::effective_stress_ratio:
        return r[10];
    case FitQuantity::volumetric_strain:
        return s.SimulatedVolumetric[static_cast<std::size_t>(row)];
    case FitQuantity::axial_strain:
        return r[7];
    }
    return r[8];
}

// A measured column that is zero in every row was not measured (a drained
// test's pore pressure, a file without volumetric strain).
bool measured_anywhere(const KorvoState& s, int column) {
    for (int row = 1; row <= s.maxData; ++row)
        if (s.Data[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] != 0.0) return true;
    return false;
}

} // namespace

const char* fit_quantity_name(FitQuantity quantity) {
    switch (quantity) {
    case FitQuantity::deviator:
        return "deviator q";
    case FitQuantity::stress_ratio:
        return "stress ratio s1/s3";
    case FitQuantity::pore_pressure:
        return "pore pressure u";
    case FitQuantity::effective_stress_ratio:
        return "effective stress ratio s1'/s3'";
    case FitQuantity::volumetric_strain:
        return "volumetric strain ev";
    case FitQuantity::axial_strain:
        return "axial strain e1";
    }
    return "";
}

const char* fit_quantity_unit(FitQuantity quantity) {
    switch (quantity) {
    case FitQuantity::deviator:
    case FitQuantity::pore_pressure:
        return "kPa";
    case FitQuantity::stress_ratio:
    case FitQuantity::effective_stress_ratio:
        return "-";
    case FitQuantity::volumetric_strain:
    case FitQuantity::axial_strain:
        return "%";
    }
    return "";
}

FitMeasure fit_measure(const KorvoState& s, FitQuantity quantity) {
    FitMeasure measure;
    // Set before the checks, so each early return below reports "not compared" with zero pairs.
    measure.rms = std::numeric_limits<double>::quiet_NaN();
    const int column = measured_column(quantity);
    // The two conditions must agree: an oedometer test passes with axial strain alone, and another
    // test passes with anything else.
    if ((s.lab_test == LabTest::oedometer) != (quantity == FitQuantity::axial_strain)) return measure;
    // Deviator and stress ratio are compared without the test for a column of zeros.
    if (quantity != FitQuantity::deviator && quantity != FitQuantity::axial_strain &&
        quantity != FitQuantity::stress_ratio && !measured_anywhere(s, column))
        return measure;
    // Without the option the simulated strains were not computed, and whatever the array holds
    // must not be scored.
    if (quantity == FitQuantity::volumetric_strain && !s.VolumetricAnalysis) return measure;
    const ObjectiveResult pairing = compute_objective(s);
    // Leaves the NaN in place and avoids dividing by zero pairs below.
    if (pairing.pair_count == 0) return measure;
    double sum = 0.0;
    for (int m = 0; m < pairing.pair_count; ++m) {
        const ResultPair& pair = pairing.pairs[static_cast<std::size_t>(m)];
        // Axial strain goes through the oedometer functions instead of the column lookups; the
        // simulated value needs both rows of the pair, not just the simulated one.
        const double measured =
            quantity == FitQuantity::axial_strain
                ? oedometer_measured_strain(s, pair.experimental)
                : s.Data[static_cast<std::size_t>(pair.experimental)][static_cast<std::size_t>(column)];
        const double simulated = quantity == FitQuantity::axial_strain
                                     ? oedometer_simulated_strain(s, pair.experimental, pair.simulated)
                                     : simulated_value(s, quantity, pair.simulated);
        const double difference = simulated - measured;
        sum += difference * difference;
    }
    measure.pairs = pairing.pair_count;
    // Differences of 3 and 4 over two pairs give sqrt(25 / 2), about 3.54.
    measure.rms = std::sqrt(sum / pairing.pair_count);
    return measure;
}

double measured_peak_deviator(const KorvoState& s) {
    return peak_deviator(s);
}

std::string fit_caption(const KorvoState& s, FitQuantity quantity) {
    const FitMeasure measure = fit_measure(s, quantity);
    if (!std::isfinite(measure.rms)) return std::string();
    const bool ratio =
        quantity == FitQuantity::stress_ratio || quantity == FitQuantity::effective_stress_ratio;
    const bool strain = quantity == FitQuantity::volumetric_strain || quantity == FitQuantity::axial_strain;
    // Ratios and strains are small numbers and get three decimals, stresses one. A ratio also goes
    // without its "-" unit.
    std::string text = "RMS " + fixed(measure.rms, ratio || strain ? 3 : 1);
    if (!ratio) text += std::string(" ") + fit_quantity_unit(quantity);
    const double peak = measured_peak_deviator(s);
    // The share is left out when the peak is zero, which would make the division meaningless.
    if (quantity == FitQuantity::deviator && peak > 0.0)
        text += " (" + fixed(100.0 * measure.rms / peak, 1) + " % of the peak)";
    if (quantity == FitQuantity::axial_strain && peak > 0.0)
        text += " (" + fixed(100.0 * measure.rms / peak, 1) + " % of the largest)";
    return text;
}

} // namespace korvo
