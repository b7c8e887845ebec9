// The measured triaxial test, "<name>.exp.txt":
//   line 1  two label characters, height h, three label characters, radius r
//           ("h=76.0 r=19.0"); the rest of the line is ignored
//   line 2  column heads, ignored
//   then    one row of 15 reals per line to the end of the file; empty and
//           blank lines are skipped, numbers after the 15th are ignored
// Label characters are consumed by count, not by content. Column 3 is the
// pore pressure u, 5 the axial strain in percent, 10 (s1+s3)/2, 11
// (s1-s3)/2, 12 (s1+s3)/2-u, 13 s1/s3, 14 s1'/s3', 15 s1-s3; the others are
// carried unused. Rows come in increasing axial strain.
#pragma once

#include "korvo_state.h"

#include <string>

namespace korvo {

// Fills Data, maxData, h, r and max[1..8], one row per line. Raises
// KorvoError naming the file and line on a line with fewer than 15 numbers
// (with the count found), a value that is not a finite number, a row beyond
// 5000, or a file without any row.
void read_experimental_file(KorvoState& state, const std::string& path);

} // namespace korvo
