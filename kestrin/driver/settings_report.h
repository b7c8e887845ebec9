// Console report of the run settings read from the main input, with the two
// corrections that keep the solution procedures sound.
#pragma once

namespace kestrin {

// Prints one line per setting; raises SSmax below 10 to 10 and switches the
// tangent matrix off in the viscoplastic procedure, each with its warning.
void report_and_correct_settings(int material_sets);

} // namespace kestrin
