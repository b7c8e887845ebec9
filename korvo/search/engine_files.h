// The engine's files as the coordinator sees them.
//   GA parameter file  line 5: a 10-character label field, then the number
//                      of variables N; line 4N+13: the same layout with the
//                      number of engine runs
//   status ".ERR"      one line; "Program: OK" is written last by a run that
//                      finished
//   phenotypes ".PHT"  "Phenotypes <count>", then one candidate per line
//   objectives ".DAT"  one objective per line, in phenotype order
//   environment ".DORN" first line "IterGA <generation>"
//   best ".best.txt"   header/record line pairs; a record is generation,
//                      objective and the phenotypes
#pragma once

#include "korvo_state.h"

#include <string>

namespace korvo {

// Fills NVariabs and GACounterMax. Raises KorvoError when the file cannot be
// read, a value is not an integer after its 10-character label, or the
// number of variables is outside 18..30 (the message names the count).
void read_ga_settings(KorvoState& state, const std::string& path);

// First line of the status file ("" when it is empty).
std::string read_status_line(const std::string& path);

// Fills FEMCounterMax and PHT[1..NVariabs][1..FEMCounterMax].
void read_phenotypes(KorvoState& state, const std::string& path);

// Creates the objective file empty.
void clear_objectives(const std::string& path);
// Appends one objective line: "%23E" (three-digit exponent, 14 decimals).
void append_objective(const std::string& path, double objective);
std::string objective_line(double objective);

// The generation number of the environment file's first line.
int read_environment_generation(const std::string& path);

// The best record of the best file, the one of the highest objective (the
// later of equals): its objective and its phenotypes (as many as the record
// holds, at most 30; the rest 0). The engine appends a record at each
// improvement, but after an automatic window move it starts again from the
// best since the move, so its last record can be lower than an earlier one.
struct BestRecord {
    double objective = 0.0;
    int values = 0; // phenotypes the record holds, at most 30
    std::array<double, max_parameters> parameters{};
};
BestRecord read_best_file(const std::string& path);

// The phenotypes of the last record of the best file into
// FEMActiveData[2..] (as many as the record holds, at most 30; FEMActiveCount
// the count, at least 18); returns the record's objective.
double read_best_record(KorvoState& state, const std::string& path);

} // namespace korvo
