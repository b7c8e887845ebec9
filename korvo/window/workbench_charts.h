// Charts with axes, units and a legend, drawn with QPainter into any
// rectangle: the workbench's resizable chart widgets and the pictures of
// --plot share them, so both show the same curves the same way.
//
// Stresses are in kPa, compression positive, as in the measured file. The
// stress path uses the Cambridge invariants p' = (s1' + 2 s3') / 3 and
// q = s1 - s3. A test whose measured pore pressure stays at zero is drained:
// its second chart is the volumetric strain (compression positive) instead
// of the pore pressure. Axes always take in zero and every value drawn, so a
// dense undrained test's negative pore pressure is shown.
#pragma once

#include "korvo_state.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <array>
#include <vector>

class QPainter;

namespace korvo::window {

struct PlotSeries {
    QString name;
    QColor colour;
    std::vector<QPointF> points;
    bool markers = false; // points drawn as dots, no line between them
    // A long measured record is shown by at most this many evenly spaced
    // dots, which still trace its curve; labelled dots are all drawn.
    static constexpr int most_markers = 80;
    double marker_radius = 4.5;  // pixels
    bool open_markers = false;   // rings instead of filled dots
    std::vector<QString> labels; // beside the dots, one per point (optional)
    bool dashed = false;
};

struct PlotContent {
    QString title;
    QString x_label;
    QString y_label;
    std::vector<PlotSeries> series;
    QString note; // shown in the chart when it has nothing to draw
    // Lines under the legend: how well the curves agree (the RMS of the
    // difference) and what is left out. The legend names only curves that
    // are drawn.
    std::vector<QString> captions;
    // A logarithmic horizontal axis (decades, values at or below zero left
    // out), as the compression curve of an oedometer test is drawn.
    bool x_log = false;
    // The vertical axis growing downward: an oedometer's strain, so that the
    // curve falls as the specimen is compressed.
    bool y_downward = false;
    // False: the vertical axis spans the values only (a void ratio), not zero.
    bool y_takes_zero = true;
};

// Draws the chart into rect: title, framed plot area, ticks, axis titles,
// legend. Safe for any values: NaN points lift the pen, infinite ones are
// left out of the scale.
void draw_plot(QPainter& painter, const QRectF& rect, const PlotContent& plot);

// Axis range [low, high] that takes in zero and every finite value, widened
// to whole tick steps; step is the tick spacing.
struct AxisRange {
    double low = 0.0;
    double high = 1.0;
    double step = 0.2;
};
AxisRange axis_range(double min_value, double max_value);

// Quantities of one measured or simulated row.
double measured_cambridge_p(const KorvoState& state, int row); // p' [kPa]
double simulated_cambridge_p(const KorvoState& state, int row);
// True when the measured pore pressure stays within 0.1 % of the peak
// deviator: a drained test.
bool drained_test(const KorvoState& state);
// Cell pressure of the measured test: the mean s3 of its rows [kPa].
double cell_pressure(const KorvoState& state);
// The test's name: its measured file's name without ".exp.txt".
QString test_name(const KorvoState& state);
// "NAME, s3 = 100 kPa, drained": the test's name and cell pressure.
QString test_title(const KorvoState& state);

// The four charts of one test: the measured values as dots, the last
// simulated curves as lines, each chart with the RMS difference of what it
// shows over the pairs the objective scores (report/fit_measures.h).
enum class TestChart { deviator = 0, second = 1, stress_path = 2, stress_ratio = 3 };
constexpr int test_chart_count = 4;
PlotContent test_plot(const KorvoState& state, TestChart chart);
// How many of the charts a test shows: an oedometer test its compression
// curve, e1 against log sigma1, and its void ratio against log sigma1 (a
// stress path or stress ratio means nothing without sigma3); a triaxial test
// all four.
int test_chart_count_of(const KorvoState& state);
// An oedometer's void ratio per row (the measured file's column 6): true
// when the file carries one.
bool measured_void_ratios(const KorvoState& state);

// Best objective of the run against generation.
PlotContent objective_plot(const std::vector<QPointF>& best_by_generation);

// The strength envelope of a series: for each test the measured peak (q at
// the peak deviator) and end of test (residual), against p' there, and the
// Mohr-Coulomb lines of the identified peak (phip, cp) and residual (phir,
// cr) strengths in triaxial compression,
//   q = M p' + 6 c cos(phi) / (3 - sin(phi)),  M = 6 sin(phi) / (3 - sin(phi)).
// parameters: the 18 values of the material line (none: no lines drawn).
PlotContent envelope_plot(const std::vector<const KorvoState*>& tests, const double* parameters);

// The points of one test on the envelope: (p', q) at the peak deviator and
// at the last row.
struct EnvelopePoints {
    QPointF peak;
    QPointF residual;
};
EnvelopePoints envelope_points(const KorvoState& state);

// The Mohr-Coulomb line in the p'-q plane of triaxial compression:
// slope M and intercept at p' = 0, from phi [degrees] and c [kPa].
struct CambridgeLine {
    double slope = 0.0;
    double intercept = 0.0;
};
CambridgeLine mohr_coulomb_line(double phi_degrees, double cohesion_kpa);

} // namespace korvo::window
