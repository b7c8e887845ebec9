// The four small charts of the main window: measured curves (black for total
// stresses, blue for effective) and, over them, the curves of the last
// simulated candidate (red for total, dark green for effective).
//
// A chart maps a value pair (x, y) to the pixel column nearest to
// x * horizontal scale and the row height - nearest(y * vertical scale), so
// the origin is the bottom-left corner. The scales are taken from the axis
// maxima of the measured test: the largest measured value reaches 95 % of the
// width and 75 % of the height; simulated values beyond that run off the
// chart and are clipped.
#pragma once

#include "korvo_state.h"

#include <QColor>
#include <QImage>
#include <QRect>

#include <array>

class QPainter;

namespace korvo::window {

constexpr int chart_count = 4;
constexpr int chart_width = 185;
constexpr int chart_height = 105;

// Captions above the charts; they name the axes (horizontal:vertical).
extern const std::array<const char*, chart_count> chart_captions;

// The pens of the four curve families.
QColor measured_total_colour();      // black
QColor measured_effective_colour();  // blue
QColor simulated_total_colour();     // red
QColor simulated_effective_colour(); // dark green (0, 128, 0)

// Pixels per unit along each axis of one chart. A chart whose measured axis
// has no positive maximum cannot be scaled and stays empty.
struct ChartScale {
    double horizontal = 0.0;
    double vertical = 0.0;
    bool valid = false;
};

// Scale of chart (0..3) drawn in an area of width x height pixels.
ChartScale chart_scale(const KorvoState& state, int chart, int width, int height);

// Where one chart is drawn: the area (its bottom-left corner is the origin of
// the values), the scales, and the pen width.
struct ChartFrame {
    QRect area;
    ChartScale scale;
    double pen_width = 0.0; // 0: one-pixel cosmetic pen
};

// Pixel of a value pair. Values far outside the chart are held to a bound
// well beyond any image, so a diverged simulation draws nothing visible
// instead of overflowing the integer pixel range.
QPoint chart_point(const ChartFrame& frame, double x, double y);

// Measured curves (black, then blue) into the four frames.
void draw_measured_curves(QPainter* const painters[chart_count],
                          const std::array<ChartFrame, chart_count>& frames, const KorvoState& state);
// Simulated curves (red, then green) into the four frames.
void draw_simulated_curves(QPainter* const painters[chart_count],
                           const std::array<ChartFrame, chart_count>& frames, const KorvoState& state);

// The window's four 185 x 105 chart images.
class ChartImages {
  public:
    ChartImages();
    // Clears the charts (white, black frame) and draws the measured curves.
    void draw_experimental(const KorvoState& state);
    // Draws the last simulated curves over the measured ones.
    void draw_simulated(const KorvoState& state);
    const QImage& image(int chart) const { return images_[static_cast<std::size_t>(chart)]; }

  private:
    std::array<ChartFrame, chart_count> frames(const KorvoState& state) const;
    std::array<QImage, chart_count> images_;
};

} // namespace korvo::window
