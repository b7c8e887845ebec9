// The report as one self-contained HTML file: every figure an inline SVG
// drawing (Qt Svg), the style in the file, nothing fetched from the network,
// so that it opens in any browser as it is mailed and prints on A4 with each
// test's figures kept on one page.
//
// Sections: the tests and their conditions; the identified values with
// units, search ranges, standard errors, the starts' spread and verdicts;
// how well each test is fitted (the RMS of each quantity); the figures of
// each test (deviator, volumetric strain or pore pressure, stress path,
// stress ratio); for a series the strength envelope; the remarks.
#pragma once

#include "report_content.h"

#include <string>

namespace korvo::window {

// with_figures false: the same document without the drawings, for a text
// layout engine that draws the figures itself (the PDF writer).
std::string report_html(const ReportContent& content, bool with_figures = true);

// The chart sheet of a test or the envelope as an <svg> element sized to
// its container's width.
std::string chart_svg(const KorvoState& state, int chart);
std::string envelope_svg(const ReportContent& content);

} // namespace korvo::window
