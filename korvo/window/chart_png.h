// The charts of the measured and the last simulated curves as one PNG file,
// drawn as the workbench draws them (workbench_charts.h): a title naming the
// test and its cell pressure, the deviator, the volumetric strain (drained)
// or pore pressure (undrained), the stress path q-p' and the stress ratios,
// with axes, units and legends. Used by the batch mode's --plot; it needs no
// window and no display. For a series, the envelope picture shows every
// test's peak and end-of-test points with the identified strength lines.
#pragma once

#include "korvo_state.h"

#include <QImage>

#include <string>
#include <vector>

namespace korvo::window {

// Renders the four charts into one image.
QImage render_chart_sheet(const KorvoState& state);

// Writes the sheet as a PNG file; false with error filled in when the file
// cannot be written. Matches korvo::PlotWriter.
bool write_chart_png(const KorvoState& state, const std::string& png_path, std::string& error);

// The strength envelope of the tests (workbench_charts.h, envelope_plot);
// parameters: the 18 identified values, or nullptr to draw the points only.
QImage render_envelope_sheet(const std::vector<const KorvoState*>& tests, const double* parameters);
bool write_envelope_png(const std::vector<const KorvoState*>& tests, const double* parameters,
                        const std::string& png_path, std::string& error);

} // namespace korvo::window
