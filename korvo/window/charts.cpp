#include "charts.h"

#include <QPainter>
#include <QPen>

#include <cmath>

namespace korvo::window {

const std::array<const char*, chart_count> chart_captions = {"e1:(s1-s3)", "p:q", "e1:(s1/s3)", "e1:u"};

QColor measured_total_colour() {
    return QColor(0, 0, 0);
}
QColor measured_effective_colour() {
    return QColor(0, 0, 255);
}
QColor simulated_total_colour() {
    return QColor(255, 0, 0);
}
QColor simulated_effective_colour() {
    return QColor(0, 128, 0);
}

namespace {

// Indices into max[1..8] of the horizontal and vertical axis of each chart:
// the three strain charts share the strain maximum max[1].
struct ChartAxes {
    int horizontal;
    int vertical;
};
constexpr std::array<ChartAxes, chart_count> axes = {{{1, 5}, {2, 6}, {1, 7}, {1, 8}}};

// One curve: the chart it belongs to and the table columns of its horizontal
// and vertical values.
struct Curve {
    int chart;
    int x_column;
    int y_column;
};

// Measured columns: 3 u, 5 e1, 10 (s1+s3)/2, 11 (s1-s3)/2, 12 p' = (s1+s3)/2-u,
// 13 s1/s3, 14 s1'/s3', 15 s1-s3.
constexpr Curve measured_total[] = {{0, 5, 15}, {1, 10, 11}, {2, 5, 13}, {3, 5, 3}};
constexpr Curve measured_effective[] = {{1, 12, 11}, {2, 5, 14}};
// Simulated columns: 6 u, 7 e1, 8 s1-s3, 9 s1/s3, 10 s1'/s3', 11 (s1+s3)/2,
// 12 (s1-s3)/2, 13 (s1+s3-2u)/2.
constexpr Curve simulated_total[] = {{0, 7, 8}, {1, 11, 12}, {2, 7, 9}, {3, 7, 6}};
constexpr Curve simulated_effective[] = {{1, 13, 12}, {2, 7, 10}};

// Far beyond any image but well inside the integer pixel range.
constexpr double pixel_bound = 1.0e6;

int nearest_pixel(double value) {
    if (std::isnan(value)) return 0;
    if (value > pixel_bound) value = pixel_bound;
    if (value < -pixel_bound) value = -pixel_bound;
    return static_cast<int>(std::lround(value));
}

QPen chart_pen(const QColor& colour, const ChartFrame& frame) {
    QPen pen(colour);
    pen.setWidthF(frame.pen_width);
    pen.setCosmetic(frame.pen_width == 0.0);
    // Square caps cover the end pixels of a one-pixel line, so the last
    // point of a curve is drawn too.
    pen.setCapStyle(frame.pen_width == 0.0 ? Qt::SquareCap : Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// A polyline through rows 1..count: move to the first point, then a line to
// each following one. A row with a value that is not a number lifts the pen.
template <typename Table>
void draw_polyline(QPainter& painter, const ChartFrame& frame, const Table& table, int count, int x_column,
                   int y_column) {
    bool pen_down = false;
    QPoint last;
    for (int row = 1; row <= count; ++row) {
        const auto& values = table[static_cast<std::size_t>(row)];
        const double x = values[static_cast<std::size_t>(x_column)];
        const double y = values[static_cast<std::size_t>(y_column)];
        if (std::isnan(x) || std::isnan(y)) {
            pen_down = false;
            continue;
        }
        const QPoint point = chart_point(frame, x, y);
        if (pen_down) painter.drawLine(last, point);
        last = point;
        pen_down = true;
    }
}

template <typename Table, std::size_t N>
void draw_family(QPainter* const painters[chart_count], const std::array<ChartFrame, chart_count>& frames,
                 const Table& table, int count, const Curve (&curves)[N], const QColor& colour) {
    for (const Curve& curve : curves) {
        const ChartFrame& frame = frames[static_cast<std::size_t>(curve.chart)];
        if (!frame.scale.valid) continue;
        QPainter& painter = *painters[curve.chart];
        painter.setPen(chart_pen(colour, frame));
        draw_polyline(painter, frame, table, count, curve.x_column, curve.y_column);
    }
}

} // namespace

ChartScale chart_scale(const KorvoState& state, int chart, int width, int height) {
    const ChartAxes& a = axes[static_cast<std::size_t>(chart)];
    const double x_max = state.max[static_cast<std::size_t>(a.horizontal)];
    const double y_max = state.max[static_cast<std::size_t>(a.vertical)];
    ChartScale scale;
    // A column without a positive value gives no scale; the chart is left
    // empty rather than divided by zero.
    if (!(x_max > 0.0) || !(y_max > 0.0) || !std::isfinite(x_max) || !std::isfinite(y_max)) return scale;
    scale.horizontal = width * 0.95 / x_max;
    scale.vertical = height * 0.75 / y_max;
    scale.valid = true;
    return scale;
}

QPoint chart_point(const ChartFrame& frame, double x, double y) {
    const int column = nearest_pixel(x * frame.scale.horizontal);
    const int rise = nearest_pixel(y * frame.scale.vertical);
    return QPoint(frame.area.left() + column, frame.area.top() + frame.area.height() - rise);
}

void draw_measured_curves(QPainter* const painters[chart_count],
                          const std::array<ChartFrame, chart_count>& frames, const KorvoState& state) {
    draw_family(painters, frames, state.Data, state.maxData, measured_total, measured_total_colour());
    draw_family(painters, frames, state.Data, state.maxData, measured_effective, measured_effective_colour());
}

void draw_simulated_curves(QPainter* const painters[chart_count],
                           const std::array<ChartFrame, chart_count>& frames, const KorvoState& state) {
    draw_family(painters, frames, state.Results, state.maxResults, simulated_total, simulated_total_colour());
    draw_family(painters, frames, state.Results, state.maxResults, simulated_effective,
                simulated_effective_colour());
}

ChartImages::ChartImages() {
    for (QImage& image : images_) {
        image = QImage(chart_width, chart_height, QImage::Format_RGB32);
        image.fill(Qt::white);
    }
}

std::array<ChartFrame, chart_count> ChartImages::frames(const KorvoState& state) const {
    std::array<ChartFrame, chart_count> result;
    for (int i = 0; i < chart_count; ++i) {
        const QImage& image = images_[static_cast<std::size_t>(i)];
        ChartFrame& frame = result[static_cast<std::size_t>(i)];
        frame.area = QRect(0, 0, image.width(), image.height());
        frame.scale = chart_scale(state, i, image.width(), image.height());
    }
    return result;
}

void ChartImages::draw_experimental(const KorvoState& state) {
    QPainter p0(&images_[0]), p1(&images_[1]), p2(&images_[2]), p3(&images_[3]);
    QPainter* const painters[chart_count] = {&p0, &p1, &p2, &p3};
    for (int i = 0; i < chart_count; ++i) {
        // Blank chart: white with a black frame along its outermost pixels.
        const QImage& image = images_[static_cast<std::size_t>(i)];
        painters[i]->fillRect(image.rect(), Qt::white);
        painters[i]->setPen(QPen(measured_total_colour(), 0));
        painters[i]->drawRect(0, 0, image.width() - 1, image.height() - 1);
    }
    draw_measured_curves(painters, frames(state), state);
}

void ChartImages::draw_simulated(const KorvoState& state) {
    QPainter p0(&images_[0]), p1(&images_[1]), p2(&images_[2]), p3(&images_[3]);
    QPainter* const painters[chart_count] = {&p0, &p1, &p2, &p3};
    draw_simulated_curves(painters, frames(state), state);
}

} // namespace korvo::window
