// How closely the simulated curves of a test follow its measured ones: the
// root mean square of the differences of one quantity over the pairs that the
// objective scores (every simulated row beside the first measured row at or
// above its axial strain, simulated_results.h). The report, the plots and the
// result tables show these figures, each in the quantity's own unit.
#pragma once

#include "korvo_state.h"

#include <string>

namespace korvo {

enum class FitQuantity {
    deviator,               // q = s1 - s3 [kPa]
    stress_ratio,           // s1/s3 [-]
    pore_pressure,          // u [kPa]
    effective_stress_ratio, // s1'/s3' [-]
    volumetric_strain,      // ev [%], compression positive
    axial_strain,           // e1 [%] of an oedometer test, paired by sigma1 (oedometer_pairs.h)
};
constexpr int fit_quantity_count = 6;

// The quantity's name and unit as the tables and charts print them.
const char* fit_quantity_name(FitQuantity quantity);
const char* fit_quantity_unit(FitQuantity quantity);

struct FitMeasure {
    double rms = 0.0; // NaN when the quantity is not compared (see fit_measure)
    int pairs = 0;
};

// The RMS difference of one quantity over the scored pairs. NaN when the
// simulation gave no scored rows, when the measured file does not hold the
// quantity (a drained test's pore pressure, a volumetric strain column of
// zeros), or when the simulated volumetric strain was not computed (it is
// only with the volumetric option). An oedometer test compares its axial
// strain alone, every other test everything but that.
FitMeasure fit_measure(const KorvoState& state, FitQuantity quantity);

// The largest measured deviator of the test [kPa]; of an extension test
// the largest magnitude.
double measured_peak_deviator(const KorvoState& state);

// "RMS 4.2 kPa (1.3 % of the peak)" for the deviator, "RMS 0.031" for a
// ratio; "" when the quantity is not compared.
std::string fit_caption(const KorvoState& state, FitQuantity quantity);

} // namespace korvo
