// The charts of the measured and the last simulated curves as one picture,
// drawn as the workbench draws them (workbench_charts.h): a title naming the
// test and its cell pressure, the deviator, the volumetric strain (drained)
// or pore pressure (undrained), the stress path q-p' and the stress ratios,
// with axes, units, legends and the RMS of each. Used by the batch mode's
// --plot and by the report; it needs no window and no display. For a series,
// the envelope picture shows every test's peak and end-of-test points with
// the identified strength lines.
//
// The file's suffix tells its kind (report/picture_format.h): ".png" an
// image, ".svg" (Qt Svg) and ".pdf" (QPdfWriter, one page of the picture's
// size) vector drawings of the same sheet.
#pragma once

#include "korvo_state.h"

#include <QImage>
#include <QRectF>
#include <QSize>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QGuiApplication;
class QPainter;

namespace korvo::window {

// The size of the chart sheet and of the envelope sheet [pixels, or points
// in a PDF].
QSize chart_sheet_size();
QSize envelope_sheet_size();
// The sheet of one test: an oedometer test's one row of two charts on a
// sheet of the same width, lower by the row it does not draw.
QSize chart_sheet_size(const KorvoState& state);

// Draws the charts of one test into a sheet of chart_sheet_size(state).
void draw_chart_sheet(QPainter& painter, const KorvoState& state);
// The same title and charts, two by two, in any rectangle; the text in
// font_pixels (the title larger).
void draw_chart_grid(QPainter& painter, const KorvoState& state, const QRectF& area, int font_pixels);
// Draws the strength envelope of the tests into a sheet of
// envelope_sheet_size(); parameters: the 18 identified values, or nullptr
// to draw the points only.
void draw_envelope_sheet(QPainter& painter, const std::vector<const KorvoState*>& tests,
                         const double* parameters);

QImage render_chart_sheet(const KorvoState& state);
QImage render_envelope_sheet(const std::vector<const KorvoState*>& tests, const double* parameters);

// Draws into a picture of the given size whose kind the path's suffix
// tells; false with error naming the file when the suffix is none of .png,
// .svg and .pdf or the file cannot be written.
bool write_picture(const std::string& path, QSize size, const std::function<void(QPainter&)>& draw,
                   std::string& error);

// The sheets as picture files; match korvo::PlotWriter and EnvelopeWriter.
bool write_chart_picture(const KorvoState& state, const std::string& path, std::string& error);
bool write_envelope_picture(const std::vector<const KorvoState*>& tests, const double* parameters,
                            const std::string& path, std::string& error);

// Text needs a GUI application object (fonts); the batch mode has none, so
// one is made for the call (nullptr when one exists already), always on the
// display-less platform: a display named in the environment may be
// unreachable, and none is needed.
std::unique_ptr<QGuiApplication> ensure_gui_application();

} // namespace korvo::window
