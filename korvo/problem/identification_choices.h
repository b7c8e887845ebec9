// How a test is identified, kept beside its measured file as
// NAME.identify.txt when --new-test makes its folder, so that the window
// opening the folder and the batch command printed then score the same
// quantities with the same number of starts:
//
//   # How korvo identifies this test (korvo --new-test wrote it)
//   effective yes        deviator, pore pressure and effective stress ratio (--effective)
//   volumetric no        a drained test's volumetric strain too (--volumetric)
//   starts 6             independent searches (--starts)
//
// '#' starts a comment; blank lines are skipped; LF or CRLF.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace korvo {

struct IdentificationChoices {
    bool effective = false;
    bool volumetric = false;
    int starts = 1;
};

// DIR/NAME.exp.txt -> DIR/NAME.identify.txt (any other name: + ".identify.txt").
std::string choices_path(const std::string& experimental_path);

// Writes the file (LF). Raises KorvoError naming it.
void write_choices(const std::string& path, const IdentificationChoices& choices);

// false when there is no such file. Raises KorvoError naming the file and
// line when it cannot be read or holds an unknown key or a bad value.
bool read_choices(const std::string& path, IdentificationChoices& choices);

// Without such a file: a test whose search range of the pore-fluid
// stiffness Kw (the fourth variable) reaches above 0 is undrained, and is
// scored on effective stresses; one search, no volumetric strain.
IdentificationChoices default_choices(const std::vector<std::pair<double, double>>& ranges);

} // namespace korvo
