// The four charts of the measured and the last simulated curves as one PNG
// file, at a readable size with axes, tick labels and a legend. Used by the
// batch mode's --plot; it needs no window and no display.
#pragma once

#include "korvo_state.h"

#include <QImage>

#include <string>

namespace korvo::window {

// Renders the four charts into one image.
QImage render_chart_sheet(const KorvoState& state);

// Writes the sheet as a PNG file; false with error filled in when the file
// cannot be written. Matches korvo::PlotWriter.
bool write_chart_png(const KorvoState& state, const std::string& png_path, std::string& error);

} // namespace korvo::window
