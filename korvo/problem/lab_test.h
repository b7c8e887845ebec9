// The laboratory test a measured file holds (the scoring of each: objective.h).
//
//   compression  triaxial compression: axial loading at constant cell
//                pressure, axial strain and deviator positive;
//   extension    triaxial extension: axial unloading at constant cell
//                pressure, axial strain and deviator negative;
//   oedometer    one-dimensional compression: the radial strain held at 0,
//                sigma1 loaded, unloaded and reloaded; sigma3 unmeasured.
//
// A measured file names a kind other than compression on its first line
// ("h=76 r=19 kind=oedometer"); a file without that word is a compression
// test, so files written before the kinds existed read as they always did.
#pragma once

#include <string>

namespace korvo {

enum class LabTest { compression, extension, oedometer };

// "compression", "extension", "oedometer".
const char* lab_test_name(LabTest kind);

// The kind named by `word`; false when it names none.
bool lab_test_from_name(const std::string& word, LabTest& kind);

} // namespace korvo
