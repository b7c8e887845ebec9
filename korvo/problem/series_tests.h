// Several measured tests of one material: reading them and checking that
// they belong together. Their solver runs go through the evaluator
// (evaluator.h) as every run does.
//
// The tests share one working folder under distinct names: DIR/A.exp.txt with
// DIR/FEM/A.INP (and its mesh, bitmap and second-stage files), DIR/B.exp.txt
// with DIR/FEM/B.INP, ...
#pragma once

#include "korvo_state.h"

#include <memory>
#include <string>
#include <vector>

namespace korvo {

struct SeriesTest {
    std::unique_ptr<KorvoState> state; // measured curves, template, names, last simulated curves
    std::string label;                 // the solver input's base name (A for FEM/A.INP)
    double peak = 0.0;                 // measured peak deviator
};

// Reads one test: its measured file, its solver template (monitored nodes
// and specimen outline) and the GA settings, each path made absolute.
// Raises KorvoError naming the file and what is wrong.
SeriesTest load_series_test(const std::string& experimental_path, const std::string& solver_path,
                            const std::string& ga_path, bool effective, bool volumetric);

// Checks that a test belongs with the tests read before it: one working
// folder (the first's), its solver input in FEM/ and the GA file in GA/
// there, a name of its own, a positive measured deviator. Raises KorvoError
// naming the file; on success the test takes the first test's spelling of
// the working folder.
void join_series(SeriesTest& test, const std::vector<const KorvoState*>& earlier);

// Reads every test (experimental file, solver template) and the GA settings
// into the first test's state. Raises KorvoError naming the file and what is
// wrong: a missing or unreadable file, a solver input outside the first
// test's FEM/ folder, two tests of one name, a test without a positive
// measured deviator.
std::vector<SeriesTest> load_series(const std::vector<std::string>& experimental_paths,
                                    const std::vector<std::string>& solver_paths, const std::string& ga_path,
                                    bool effective, bool volumetric = false);

// The states of the tests, in order, for the evaluator (evaluator.h).
std::vector<KorvoState*> states_of(std::vector<SeriesTest>& tests);

} // namespace korvo
