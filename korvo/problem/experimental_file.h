// The measured triaxial test, "<name>.exp.txt":
//   line 1  two label characters, height h, three label characters, radius r
//           ("h=76.0 r=19.0"), then for a test other than triaxial
//           compression the word "kind=extension" or "kind=oedometer"
//           (test_kind.h); a word "e0=<void ratio>" records the specimen's
//           void ratio at the start of shearing; anything else on the line is
//           ignored
//   line 2  column heads, ignored
//   then    one row of 15 reals per line to the end of the file; empty and
//           blank lines are skipped, numbers after the 15th are ignored
// Label characters are consumed by count, not by content. Column 3 is the
// pore pressure u, 5 the axial strain in percent, 10 (s1+s3)/2, 11
// (s1-s3)/2, 12 (s1+s3)/2-u, 13 s1/s3, 14 s1'/s3', 15 s1-s3; the others are
// carried unused. Rows of a compression test come in increasing axial
// strain, of an extension test in decreasing (negative) axial strain and
// deviator. An oedometer test has no sigma3: its rows hold u = 0, sigma1 in
// columns 10 and 11 (sigma3 taken as 0), 0 in the ratios 13 and 14, the
// void ratio in column 6, and follow the loading, unloading and reloading.
#pragma once

#include "korvo_state.h"

#include <string>
#include <vector>

namespace korvo {

// A backward step of axial strain up to this much is a logger's jitter
// (the displacement transducer read against a stiff load frame). Tolerance
// in % strain: the larger of an absolute 0.01 % and 0.5 % of the axial
// strain reached so far. The import drops such rows; a measured file may
// carry them.
constexpr double strain_jitter_absolute = 0.01;
constexpr double strain_jitter_relative = 0.005;

// Fills Data, maxData, h, r, lab_test, MeasuredVoidRatio and max[1..8] (of an extension test
// the largest magnitudes), one row per line. Raises
// KorvoError naming the file and line on a line with fewer than 15 numbers
// (with the count found), a value that is not a finite number, a row beyond
// 5000, a file without any row, and an axial strain that falls by more than
// the jitter below the largest before it (rows out of order, which the
// pairing by axial strain would score against the wrong rows); of an
// extension test one that rises by more than the jitter above the smallest
// before it; an oedometer test's strain turns with its stress and is not
// checked.
void read_experimental_file(KorvoState& state, const std::string& path);

// One row as the writers of measured files know it: pore pressure u,
// volumetric strain ev [%], axial strain e1 [%], total principal stresses,
// and the void ratio (written for an oedometer test only).
struct MeasuredRow {
    double u = 0.0, ev = 0.0, e1 = 0.0, s1 = 0.0, s3 = 0.0, void_ratio = 0.0;
};

// Writes the measured file `path`: h and r [mm] on line 1, the column heads,
// then the 15 columns of each row (the unused ones 0) with 17 significant
// digits, so that strains read back bit for bit. Written to path + ".tmp"
// and renamed into place; raises KorvoError naming the file on failure.
// A compression test's file is the same to the byte as before the kinds. A
// void ratio above 0 goes onto line 1 as "e0=..."; 0: none recorded.
void write_experimental_file(const std::string& path, double height_mm, double radius_mm,
                             const std::vector<MeasuredRow>& rows, LabTest kind = LabTest::compression,
                             double void_ratio = 0.0);

// The void ratio line 1 records ("e0=..."), or 0 when it records none.
// Raises KorvoError naming the file when "e0=" is followed by no positive
// number.
double recorded_void_ratio(const std::string& path);

} // namespace korvo
