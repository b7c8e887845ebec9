// The main input file (".INP", tag "FT09"): material sets, load stepping,
// iteration control, monitored nodes and the initial state of the specimen.
#pragma once

#include "model/model_store.h"

namespace kestrin {

// Reads the file into the model store. Returns the number of material sets
// that the file announces (the driver rejects a result below 1), or 0 when the
// file cannot be opened, its first word is not exactly "FT09", or its content
// cannot be used (a value missing or unreadable, a set number outside 0..49,
// a material value that is not a finite number, more than 10 monitored nodes
// or one outside the node table, a load step or final load factor not above 0,
// more load increments than a stage counts, a reduction factor not above 0, a
// Poisson's ratio outside (-1, 0.5)). Every rejection leaves its reason in
// read_problem().
int read_main_input(const char* file_name);

// The record of one material line's values, given in the line's order as
// read (the modulus in thousands, the thresholds in percent): the factors
// of reading applied. `count` is 18, or up to 27 with the optional values:
// 19 the stiffness exponent m, 20 its reference stress p_ref (100 when
// absent), 21 to 27 the state law's e0 e_max e_min Q R a_phi a_psi (all or
// none; absent, the peak friction and dilatancy factor are the line's).
// Returns false, with the reason in read_problem() naming `source` and the
// set, when the count is outside 18..27 or stops inside the state law's
// values, a value is not a finite number, Poisson's ratio is outside
// (-1, 0.5), m is outside 0..1, p_ref is not above 0, or the state law's
// void ratios are not e0 > 0 and e_max > e_min >= 0; `out` is then left
// unchanged, or for the last three holds the record.
bool material_from_line(const double* line_values, int count, int set, const char* source,
                        material_record& out);

// The value of column `column` (0-based, after the set number) as the line
// writes it: the record's field undone by the factor it was read with.
double material_line_value(const material_record& record, int column);

} // namespace kestrin
