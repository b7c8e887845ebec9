// The solver's answer for one candidate and its score.
//
// Triaxial table ".triax.txt": a header line, then one record per line made
// of the axial displacement of the monitored node and, for each of the g
// stress points of the first element, sig_r, sig_z, tau_rz, sig_t and the
// pore pressure u (1 + 5g numbers; g is 1, 3, 4 or 9 by element kind).
// Compression is negative in the solver, so the triaxial quantities are the
// negated means over the stress points:
//   s3 = -mean(sig_r), s1 = -mean(sig_z), u = -mean(pore pressure),
//   e1 [%] = dz / (-h/1000) * 100 with the specimen height h in mm.
// Control file ".CTR": "Increment calculated.", then the iterations of the
// last increment.
#pragma once

#include "korvo_state.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace korvo {

// Fills Results[1..maxResults][1..13] and ITR from the table and the control
// file. Lines without numbers are skipped, so a table with only its header
// gives maxResults = 0. Raises KorvoError naming the file and line.
void read_solver_results(KorvoState& state, const std::string& triax_path, const std::string& control_path);
// The same two readers on open streams (a served answer's texts, say);
// the name stands for the file in messages.
void read_triax_table(KorvoState& state, std::FILE* triax, const std::string& triax_name);
void read_control_count(KorvoState& state, std::FILE* control, const std::string& control_name);

using ResultRow = std::array<double, result_columns + 1>;

// Fills the columns derived from 1..6 (7..13) of one row.
void derive_result_columns(ResultRow& row, double h);

// One record of the table (count = 1 + 5g numbers) as a row of Results;
// false when count is not of that form with 1 <= g <= 9.
bool triax_record_to_row(const double* record, int count, double h, ResultRow& row);
constexpr int max_triax_record = 1 + 5 * 9;

// One matched pair: experimental row j beside simulated row g.
struct ResultPair {
    int experimental = 0; // row of Data
    int simulated = 0;    // row of Results
};

struct ObjectiveResult {
    double objective = 0.0;
    bool scored = false;     // false: failed run (iteration limit or no rows), objective 0
    bool non_finite = false; // the simulated values were not finite numbers: objective 0
    int pair_count = 0;
    std::array<ResultPair, max_pairs> pairs{};
};

// True when a measured strain is at or above a simulated one, counting as
// equal a simulated strain within 1e-9 (relative) above it: the rounding of
// the solver's displacement over the height must not skip the row.
bool reaches_strain(double measured, double simulated);

// The first measured row (Data, 1..maxData) that reaches a simulated axial
// strain (for an extension test, in magnitude), maxData + 1 when none does.
// Asked for the simulated rows in turn, the measured rows are walked once
// while the simulated strain grows.
class MeasuredRowSearch {
  public:
    explicit MeasuredRowSearch(const KorvoState& state)
        : state_(state), sign_(state.lab_test == LabTest::extension ? -1.0 : 1.0) {}
    int first_reaching(double simulated_strain);

  private:
    const KorvoState& state_;
    double sign_; // -1: an extension test, whose strains fall
    int row_ = 1;
    double last_strain_ = -HUGE_VAL;
};

// Pairs every simulated row with the first experimental row at or above its
// axial strain (reaches_strain; of an extension test at or beyond it in
// magnitude) and scores the squared differences of the deviator and, for a
// total analysis, the stress ratio, for an effective analysis the pore
// pressure and the effective stress ratio. The objective is the inverse of
// sqrt(S) / (quantities x maxResults) (1 for a perfect fit), or 0 for a run
// that reached its iteration limit or gave no rows.
ObjectiveResult compute_objective(const KorvoState& state);

// The table that sets the best candidate's simulation beside the
// measurement, one line per pair. The writer puts its CSV twin beside it
// (result_tables.h).
std::string best_fit_table(const KorvoState& state, const ObjectiveResult& result);
void write_best_fit_table(const KorvoState& state, const ObjectiveResult& result, const std::string& path);

// The objective caption: fixed-point, three decimals, 8 significant digits.
std::string objective_caption(double objective);

} // namespace korvo
