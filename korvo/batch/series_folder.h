// The series files of a working folder that --new-test writes (new_test.h):
// the tests of one sand in one folder share a GA file per drainage, drained
// tests and oedometer tests in GA/series.GA, undrained tests in
// GA/series-undrained.GA, rewritten as tests are added (the one before kept
// as .previous), with the command that identifies each series jointly.
#pragma once

#include <string>

namespace korvo {

// Writes the series files of the folder `dir` (ending in '/') and returns what
// was written and how to run it; a test that cannot be read is named and
// left out. Raises KorvoError when a file cannot be written.
std::string write_series(const std::string& dir, bool clay);

} // namespace korvo
