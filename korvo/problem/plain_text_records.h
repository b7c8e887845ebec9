// The solver's served texts read in memory, in one pass over the characters.
//
// The triaxial table and the monitor files as the solver writes them are
// plain: numbers in "%E" with blanks between them, one record per line. For
// such a text these readers give exactly what the token readers over a stream
// give (read_triax_table, last_monitor_displacements: the same tokens, each
// the correctly rounded double of its digits), at a fraction of the cost: no
// character is taken one at a time through a stream, and the rest of a
// monitor line is passed over in one search for its end. Anything else (a
// token that is not a plain number, an infinity, a non-number or a number
// beyond the doubles' range, too many rows, a record of the wrong length, a
// text without the rows asked for) makes them return false and leaves the
// text to the token readers, which read it as a file and name what is wrong.
#pragma once

#include "korvo_state.h"

#include <string_view>
#include <utility>
#include <vector>

namespace korvo {

// A number as the token readers take it, [+-] digits [. digits] [(e|E) [+-] digits]
// with at least one digit before the exponent, within the doubles' range;
// false otherwise.
bool plain_number(std::string_view token, double& value);

// The triaxial table's text into Results and maxResults (see
// read_triax_table); false, with the state's rows unspecified, when the text
// is not plain.
bool read_plain_triax_text(KorvoState& state, std::string_view text);

// The radial and axial displacements of a monitor text's last `rows`
// increments (see last_monitor_displacements); false when the text is not
// plain or holds fewer increments.
bool plain_last_monitor_displacements(std::string_view text, int rows,
                                      std::vector<std::pair<double, double>>& displacements);

} // namespace korvo
