/*
 * Turns the state of a soil test, measured and simulated, into chart contents and paints them.
 * Builders such as test_plot, objective_plot and envelope_plot copy rows into named point series
 * with titles, captions and a note, and do no painting. draw_plot then takes such a PlotContent
 * and works out the extent, the axes, the legend rows and the plot area before it draws anything
 * that depends on them. Nothing is kept between calls: the builders read the KorvoState by const
 * reference, with rows counted from 1, and drained_test decides which curves a triaxial test gets.
 */
#include "workbench_charts.h"

#include "charts.h"
#include "fit_measures.h"
#include "oedometer_pairs.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace korvo::window {

namespace {

// Measured columns: 3 u, 4 volumetric strain [%], 5 e1 [%], 10 (s1+s3)/2,
// 11 (s1-s3)/2, 13 s1/s3, 14 s1'/s3', 15 s1-s3.
// Simulated columns: 6 u, 7 e1 [%], 8 s1-s3, 9 s1/s3, 10 s1'/s3',
// 11 (s1+s3)/2, 12 (s1-s3)/2.
double data(const KorvoState& s, int row, int column) {
    // No bounds check here: callers keep row between 1 and maxData. The oedometer charts also read
    // column 6 as the void ratio.
    return s.Data[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}
// Callers keep row between 1 and maxResults, a count separate from maxData, so the two tables
// can't share one loop. The oedometer's compression curve also reads column 3, as its stress axis.
double result(const KorvoState& s, int row, int column) {
    return s.Results[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

// Aims at about five steps and rounds to 1, 2, 5 or 10 times a power of ten. A range of 437 gives
// raw 87.4, power 10 and ratio 8.74, hence a step of 100; a range of 12 gives 2.4, hence 2.
double nice_step(double range) {
    // Written as a negated comparison so that NaN is caught along with zero and negative ranges,
    // for which the logarithm below has no usable value.
    if (!(range > 0.0) || !std::isfinite(range)) return 1.0;
    const double raw = range / 5.0;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double ratio = raw / power;
    return (ratio < 1.5 ? 1.0 : ratio < 3.5 ? 2.0 : ratio < 7.5 ? 5.0 : 10.0) * power;
}

// The step sets the decimals, so the labels of one axis agree: 0.5 needs one, 0.02 needs two, 1
// and above none. The 1e-9 keeps a step of 0.1 at one decimal when its logarithm comes out a hair
// beyond -1.
QString tick_label(double value, double step) {
    const int decimals = step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    char text[64];
    // Ticks are reached by repeated addition, so zero can arrive as a tiny negative number;
    // without the test it would print as "-0.0".
    std::snprintf(text, sizeof text, "%.*f", decimals, std::fabs(value) < step * 1e-9 ? 0.0 : value);
    return QString::fromLatin1(text);
}

// A series with at least one finite point: only such a series is drawn, and
// only it gets a legend entry.
bool drawn(const PlotSeries& s) {
    for (const QPointF& p : s.points)
        if (std::isfinite(p.x()) && std::isfinite(p.y())) return true;
    return false;
}

PlotSeries series(const QString& name, const QColor& colour) {
    PlotSeries s;
    s.name = name;
    s.colour = colour;
    return s;
}

} // namespace

// Zero is part of the range even when the data stay away from it. Values from 120 to 437 become 0
// to 437, step 100, and the axis runs from 0 to 500. Callers that need a tighter or logarithmic
// axis replace the result, as draw_plot does.
AxisRange axis_range(double min_value, double max_value) {
    AxisRange range;
    double low = std::min(0.0, min_value);
    double high = std::max(0.0, max_value);
    // Infinities end here with the default range. A NaN argument has already become 0, because
    // std::min and std::max keep their first argument when the comparison is false.
    if (!std::isfinite(low) || !std::isfinite(high)) return range;
    // Low is at most 0 and high at least 0, so they meet only when both are 0; the axis then runs
    // to 1.
    if (high - low <= 0.0) high = low + 1.0;
    range.step = nice_step(high - low);
    // The 1e-9, counted in steps, absorbs rounding in the division: an end that lies on a tick but
    // computes as 3.0000000000000004 steps would otherwise gain an empty fourth step.
    range.low = std::floor(low / range.step + 1e-9) * range.step;
    range.high = std::ceil(high / range.step - 1e-9) * range.step;
    if (range.high <= range.low) range.high = range.low + range.step;
    return range;
}

// Works in a fixed order: extent of the values, axis ranges, width of the tick labels, legend
// rows, plot area, then the painting from grid to captions. Each stage uses sizes from the one
// before. The painter's state is saved at the start, so every way out, including the early
// returns, must restore it.
void draw_plot(QPainter& painter, const QRectF& rect, const PlotContent& plot) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(rect, Qt::white);
    // Taken before the title switches to bold; the widths measured with it hold only for text
    // drawn in the normal font.
    const QFontMetricsF metrics(painter.font());
    const double line = metrics.height();

    // The horizontal position of a value on its axis: the value itself or
    // its decade logarithm (NaN, a lifted pen, at or below zero).
    auto fx = [&](double x) {
        if (!plot.x_log) return x;
        return x > 0.0 ? std::log10(x) : std::numeric_limits<double>::quiet_NaN();
    };
    // Extent of the finite values.
    double x_min = 0.0, x_max = 0.0, y_min = 0.0, y_max = 0.0;
    // False until the first finite point. On a log axis, or when the vertical axis need not hold
    // zero, that point replaces the initial zeros. Otherwise stresses from 100 to 800 would
    // stretch a log axis down to 1, whose logarithm is 0.
    bool any = false;
    for (const PlotSeries& s : plot.series)
        for (const QPointF& point : s.points) {
            const QPointF p(fx(point.x()), point.y());
            // The same test after fx recurs in the painting loops, so a point left out of the
            // extent is also left out of the drawing.
            if (!std::isfinite(p.x()) || !std::isfinite(p.y())) continue;
            if (plot.x_log && !any) x_min = x_max = p.x();
            if (!plot.y_takes_zero && !any) y_min = y_max = p.y();
            x_min = std::min(x_min, p.x());
            x_max = std::max(x_max, p.x());
            y_min = std::min(y_min, p.y());
            y_max = std::max(y_max, p.y());
            any = true;
        }
    // Room to the right of the last dot for its label.
    for (const PlotSeries& s : plot.series)
        if (!s.labels.empty()) {
            // Widens by 15 % of the span once, however many series carry labels; the break sees to
            // that.
            x_max += 0.15 * (x_max - x_min);
            break;
        }
    // This forces zero into the range, which on a log axis would mean the value 1; the block below
    // therefore replaces all three members.
    AxisRange xr = axis_range(x_min, x_max);
    if (plot.x_log) {
        // Whole decades that hold every value.
        xr.low = std::floor(x_min + 1e-9);
        // Values from 12.5 to 800 have logarithms 1.10 and 2.90, so the axis runs from 1 to 3,
        // which is 10 to 1000. If all values are exactly 100, both ends are 2 and the next line
        // adds a decade.
        xr.high = std::ceil(x_max - 1e-9);
        if (xr.high <= xr.low) xr.high = xr.low + 1.0;
        xr.step = 1.0;
    }
    auto x_tick = [&](double x) {
        if (!plot.x_log) return tick_label(x, xr.step);
        char text[32];
        // Axis positions are exponents here; the label shows the value itself, so position 2 reads
        // 100.
        std::snprintf(text, sizeof text, "%g", std::pow(10.0, x));
        return QString::fromLatin1(text);
    };
    AxisRange yr = axis_range(y_min, y_max);
    if (!plot.y_takes_zero && any) {
        // The step now comes from the data's own span. Void ratios from 0.62 to 0.81 give a step
        // of 0.05 and an axis from 0.60 to 0.85. When all values are equal the span is 0, and the
        // magnitude plus 1 stands in for it.
        yr.step = nice_step(y_max - y_min > 0.0 ? y_max - y_min : std::fabs(y_max) + 1.0);
        yr.low = std::floor(y_min / yr.step + 1e-9) * yr.step;
        yr.high = std::ceil(y_max / yr.step - 1e-9) * yr.step;
        if (yr.high <= yr.low) yr.high = yr.low + yr.step;
    }

    // Room for the tick labels of the vertical axis.
    double label_width = metrics.horizontalAdvance(tick_label(yr.low, yr.step));
    label_width = std::max(label_width, metrics.horizontalAdvance(tick_label(yr.high, yr.step)));
    // The legend sits in rows between the title and the plot area, so it
    // never hides a curve.
    struct LegendEntry {
        const PlotSeries* series;
        double x;
        int row;
    };
    // Entries point into plot.series, which stays unchanged during the call. The layout is settled
    // here because the number of rows moves the plot area down; the entries are painted at the
    // end.
    std::vector<LegendEntry> legend;
    int legend_rows = 0;
    {
        // Must equal the left edge of the plot area computed below, or the legend no longer lines
        // up with the frame.
        const double left = rect.left() + line * 1.6 + label_width + 8.0;
        double x = left;
        for (const PlotSeries& s : plot.series) {
            // An empty name keeps a series out of the legend, as with the dots that objective_plot
            // lays over its line.
            if (s.name.isEmpty() || !drawn(s)) continue;
            // 34 is the room for the line or marker sample, the same offset at which the name is
            // painted later; 16 is the gap to the next entry.
            const double width = 34.0 + metrics.horizontalAdvance(s.name) + 16.0;
            if (legend_rows == 0) legend_rows = 1;
            // The check for x beyond left lets a name wider than the whole row stay where it is;
            // without it such a name would leave an empty row above itself.
            if (x > left && x + width > rect.right() - 4.0) {
                x = left;
                ++legend_rows;
            }
            legend.push_back({&s, x, legend_rows - 1});
            x += width;
        }
    }
    const int caption_rows = static_cast<int>(plot.captions.size());
    const double top = rect.top() + line * 1.6 + (legend_rows + caption_rows) * line;
    // The margins hold the rotated axis title and tick labels on the left, and the tick labels and
    // axis title below. Captions take one line each under the legend, so top must count both kinds
    // of row.
    const QRectF area(rect.left() + line * 1.6 + label_width + 8.0, top + line * 0.4,
                      rect.width() - (line * 1.6 + label_width + 8.0) - line,
                      rect.bottom() - line * 2.8 - (top + line * 0.4));

    QFont bold = painter.font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(rect.left(), rect.top() + 2.0, rect.width(), line * 1.5),
                     Qt::AlignHCenter | Qt::AlignVCenter, plot.title);
    QFont normal = bold;
    normal.setBold(false);
    painter.setFont(normal);
    // In a very small window the margins use up the rectangle and the area can even turn negative;
    // only the title is drawn then.
    if (area.width() < 20.0 || area.height() < 20.0) {
        painter.restore();
        return;
    }

    // Takes axis positions, not raw values: on a log axis the argument must have gone through fx
    // first.
    auto px = [&](double x) { return area.left() + (x - xr.low) / (xr.high - xr.low) * area.width(); };
    auto py = [&](double y) {
        const double share = (y - yr.low) / (yr.high - yr.low) * area.height();
        // Screen coordinates grow downwards, so the usual upward axis subtracts from the bottom
        // edge, and y_downward measures from the top.
        return plot.y_downward ? area.top() + share : area.bottom() - share;
    };

    // Grid and ticks.
    painter.setPen(QPen(QColor(225, 225, 225), 1.0));
    // The tolerance of a millionth of a step keeps the last line when repeated addition ends
    // slightly above the upper limit. The tick loops below use the same bounds, so labels and grid
    // lines match.
    for (double x = xr.low; x <= xr.high + xr.step * 1e-6; x += xr.step)
        painter.drawLine(QPointF(px(x), area.top()), QPointF(px(x), area.bottom()));
    for (double y = yr.low; y <= yr.high + yr.step * 1e-6; y += yr.step)
        painter.drawLine(QPointF(area.left(), py(y)), QPointF(area.right(), py(y)));
    if (plot.x_log) {
        // Fainter lines at 2 to 9 times each decade.
        painter.setPen(QPen(QColor(240, 240, 240), 1.0));
        for (double decade = xr.low; decade < xr.high - 1e-9; decade += 1.0)
            for (int m = 2; m <= 9; ++m) {
                // Position is the decade plus log10(m): for m = 2 in the decade from 10 to 100
                // that is 1.301, the place of 20.
                const double x = px(decade + std::log10(static_cast<double>(m)));
                painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
            }
    }
    painter.setPen(QPen(Qt::black, 1.0));
    for (double x = xr.low; x <= xr.high + xr.step * 1e-6; x += xr.step) {
        const QString text = x_tick(x);
        painter.drawLine(QPointF(px(x), area.bottom()), QPointF(px(x), area.bottom() + 4.0));
        painter.drawText(
            QPointF(px(x) - metrics.horizontalAdvance(text) / 2.0, area.bottom() + 5.0 + metrics.ascent()),
            text);
    }
    for (double y = yr.low; y <= yr.high + yr.step * 1e-6; y += yr.step) {
        const QString text = tick_label(y, yr.step);
        painter.drawLine(QPointF(area.left() - 4.0, py(y)), QPointF(area.left(), py(y)));
        painter.drawText(QPointF(area.left() - 6.0 - metrics.horizontalAdvance(text),
                                 py(y) + metrics.ascent() / 2.0 - 1.0),
                         text);
    }
    // Zero lines where the range crosses zero.
    painter.setPen(QPen(QColor(120, 120, 120), 1.0, Qt::DashLine));
    if (yr.low < 0.0) painter.drawLine(QPointF(area.left(), py(0.0)), QPointF(area.right(), py(0.0)));
    // Position 0 on a log axis is the value 1, not zero, hence the exception.
    if (xr.low < 0.0 && !plot.x_log)
        painter.drawLine(QPointF(px(0.0), area.top()), QPointF(px(0.0), area.bottom()));
    painter.setPen(QPen(Qt::black, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);

    // Axis titles.
    painter.drawText(QRectF(area.left(), area.bottom() + line * 1.3, area.width(), line * 1.2),
                     Qt::AlignHCenter | Qt::AlignVCenter, plot.x_label);
    // A nested save, so that the rotation ends with the title. After turning by -90 degrees the
    // text's width runs along the height of the area, which is why the rectangle swaps the two.
    painter.save();
    painter.translate(rect.left() + line * 0.9, area.center().y());
    painter.rotate(-90.0);
    painter.drawText(QRectF(-area.height() / 2.0, -line * 0.7, area.height(), line * 1.4),
                     Qt::AlignHCenter | Qt::AlignVCenter, plot.y_label);
    painter.restore();

    // The frame and axes are already there, and the note goes in the middle. Legend and captions
    // are skipped, so a builder that leaves its series empty must explain itself through the note.
    if (!any) {
        painter.drawText(area, Qt::AlignCenter, plot.note.isEmpty() ? QString("no values yet") : plot.note);
        painter.restore();
        return;
    }

    // Curves, clipped to the plot area.
    painter.save();
    // Clipping exactly at the frame would cut half the pen width off a curve that runs along it;
    // the 3 units of margin prevent this.
    painter.setClipRect(area.adjusted(-3.0, -3.0, 3.0, 3.0));
    for (const PlotSeries& s : plot.series) {
        QPen pen(s.colour, 2.0);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        if (s.dashed) pen.setStyle(Qt::DashLine);
        if (s.markers) {
            painter.setPen(QPen(s.colour, 1.5));
            painter.setBrush(s.open_markers ? QBrush(Qt::white) : QBrush(s.colour));
            // Rounds up, so that a long series is thinned to about most_markers dots: with two
            // times most_markers plus one points, every third is drawn. A labelled series isn't
            // thinned, since each label belongs to one point.
            const std::size_t every =
                s.labels.empty() ? (s.points.size() + PlotSeries::most_markers - 1) / PlotSeries::most_markers
                                 : 1;
            for (std::size_t i = 0; i < s.points.size(); ++i) {
                const QPointF p(fx(s.points[i].x()), s.points[i].y());
                if (!std::isfinite(p.x()) || !std::isfinite(p.y())) continue;
                // Thinning works on the index and still keeps the last point, so the end of the
                // test stays visible.
                if (every > 1 && i % every != 0 && i + 1 != s.points.size()) continue;
                painter.drawEllipse(QPointF(px(p.x()), py(p.y())), s.marker_radius, s.marker_radius);
                if (i < s.labels.size())
                    painter.drawText(QPointF(px(p.x()) + 8.0, py(p.y()) + metrics.ascent() + 2.0),
                                     s.labels[i]);
            }
            // Without this reset a following line series would be filled with the marker's brush,
            // because drawPath fills as well as strokes.
            painter.setBrush(Qt::NoBrush);
            // Markers are not joined; a chart that wants both passes the same points in two
            // series.
            continue;
        }
        painter.setPen(pen);
        QPainterPath path;
        bool down = false;
        for (const QPointF& point : s.points) {
            const QPointF p(fx(point.x()), point.y());
            if (!std::isfinite(p.x()) || !std::isfinite(p.y())) {
                // A gap lifts the pen, and the next finite point starts a new stretch with moveTo
                // instead of being joined across the hole.
                down = false;
                continue;
            }
            const QPointF at(px(p.x()), py(p.y()));
            if (down)
                path.lineTo(at);
            else
                path.moveTo(at);
            down = true;
        }
        painter.drawPath(path);
    }
    painter.restore();

    for (const LegendEntry& entry : legend) {
        const PlotSeries* s = entry.series;
        // The middle of the entry's row, counted from the same 1.6 lines under the title that the
        // plot area's top uses.
        const double y = rect.top() + line * 1.6 + line * entry.row + line / 2.0;
        if (s->markers) {
            painter.setPen(QPen(s->colour, 1.5));
            painter.setBrush(s->open_markers ? QBrush(Qt::white) : QBrush(s->colour));
            painter.drawEllipse(QPointF(entry.x + 14.0, y), s->marker_radius, s->marker_radius);
            painter.setBrush(Qt::NoBrush);
        } else {
            QPen pen(s->colour, 2.0);
            if (s->dashed) pen.setStyle(Qt::DashLine);
            painter.setPen(pen);
            painter.drawLine(QPointF(entry.x + 2.0, y), QPointF(entry.x + 28.0, y));
        }
        painter.setPen(Qt::black);
        painter.drawText(QPointF(entry.x + 34.0, y + metrics.ascent() / 2.0 - 1.0), s->name);
    }
    painter.setPen(QColor(60, 60, 60));
    for (int row = 0; row < caption_rows; ++row) {
        const double y = rect.top() + line * 1.6 + line * (legend_rows + row);
        painter.drawText(QRectF(area.left(), y, area.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                         plot.captions[static_cast<std::size_t>(row)]);
    }
    painter.restore();
}

// Mean effective stress. With s1 = 300, s3 = 100 and u = 20 the columns hold 200, 100 and 20,
// giving 200 - 33.3 - 20 = 146.7.
double measured_cambridge_p(const KorvoState& s, int row) {
    // (s1 + 2 s3) / 3 = (s1 + s3) / 2 - (s1 - s3) / 6, less the pore pressure.
    return data(s, row, 10) - data(s, row, 11) / 3.0 - data(s, row, 3);
}

// The same sum on the simulated table, whose column numbers differ: 11, 12 and 6 take the places
// of 10, 11 and 3.
double simulated_cambridge_p(const KorvoState& s, int row) {
    return result(s, row, 11) - result(s, row, 12) / 3.0 - result(s, row, 6);
}

// Judges by the readings: drained as long as the largest pore pressure is at most a thousandth of
// the largest deviator, so with a peak of 500 kPa up to 0.5 kPa still counts. Magnitudes are
// compared, so negative readings count too. Without rows the answer is true. The title and the
// charts both ask here and so agree.
bool drained_test(const KorvoState& s) {
    double peak = 0.0, u_max = 0.0;
    for (int row = 1; row <= s.maxData; ++row) {
        peak = std::max(peak, std::fabs(data(s, row, 15)));
        u_max = std::max(u_max, std::fabs(data(s, row, 3)));
    }
    return !(u_max > 1e-3 * peak);
}

double cell_pressure(const KorvoState& s) {
    // The cell pressure is held through the test: the mean over the rows
    // takes out the logger's scatter of a single reading.
    if (s.maxData < 1) return 0.0;
    // Half sum minus half difference leaves s3. The return above keeps the division from meeting
    // zero rows.
    double sum = 0.0;
    for (int row = 1; row <= s.maxData; ++row) sum += data(s, row, 10) - data(s, row, 11);
    return sum / s.maxData;
}

// Prefers the file name without its path, then ProbName, then "test". Matching is case-sensitive,
// so "A.TXT" keeps its ending while "a.exp.txt" becomes "a".
QString test_name(const KorvoState& s) {
    QString name = QFileInfo(QString::fromStdString(s.names.FullProbName)).fileName();
    if (name.isEmpty()) name = QString::fromStdString(s.names.ProbName);
    for (const char* ending : {".exp.txt", ".EXP.TXT", ".txt", ".exp"})
        if (name.endsWith(ending)) name.chop(static_cast<int>(std::strlen(ending)));
    return name.isEmpty() ? QString("test") : name;
}

QString test_title(const KorvoState& s) {
    const QString name = test_name(s);
    if (s.maxData < 1) return name;
    // Must come before the cell pressure is worked out, since an oedometer test has no s3 to show.
    if (s.lab_test == LabTest::oedometer) return QString("%1, oedometer").arg(name);
    char pressure[64];
    std::snprintf(pressure, sizeof pressure, "%.0f", cell_pressure(s));
    // One call to arg with all four values fills the places in a single pass, so a percent sign
    // and digit in a file name are not taken for a place.
    return QString("%1, \u03c3\u2083 = %2 kPa, %3%4")
        .arg(name, pressure, s.lab_test == LabTest::extension ? "extension, " : "",
             drained_test(s) ? "drained" : "undrained");
}

// Two, because oedometer_plot has content for the deviator and second slots alone; the two numbers
// must change together.
int test_chart_count_of(const KorvoState& s) {
    return s.lab_test == LabTest::oedometer ? 2 : test_chart_count;
}

// One positive value in column 6 is enough. A file without void ratios holds zeros there, and the
// chart then shows a note instead of a flat line.
bool measured_void_ratios(const KorvoState& s) {
    for (int r = 1; r <= s.maxData; ++r)
        if (data(s, r, 6) > 0.0) return true;
    return false;
}

namespace {

// The measured values of a chart: small rings, so that the simulated line
// through them stays visible.
PlotSeries measured_series(const QString& name, const QColor& colour) {
    PlotSeries measured = series(name, colour);
    measured.markers = true;
    measured.open_markers = true;
    measured.marker_radius = 2.6;
    return measured;
}

// An empty caption must not be added: draw_plot reserves a line of height for each entry, even a
// blank one.
void add_caption(PlotContent& plot, const QString& what, const KorvoState& s, FitQuantity quantity) {
    const std::string caption = fit_caption(s, quantity);
    if (!caption.empty()) plot.captions.push_back(what + QString::fromStdString(caption));
}

// The oedometer's charts against sigma1 on a log scale, in the order of the
// rows: loading, unloading and reloading. The measured strain counts from
// the simulation's start, as the objective pairs it (oedometer_pairs.h).
PlotContent oedometer_plot(const KorvoState& s, TestChart chart) {
    PlotContent plot;
    plot.x_log = true;
    plot.x_label = "axial stress \u03c3\u2081 [kPa], log scale";
    plot.note = s.maxData > 0 ? "no values" : "no measured test opened";
    PlotSeries measured = measured_series("measured", measured_total_colour());
    PlotSeries simulated = series("simulated", simulated_total_colour());
    // The chart values are named after the triaxial charts and serve here as slots: deviator holds
    // the compression curve and second the void ratio.
    if (chart == TestChart::deviator) {
        plot.title = "Compression curve";
        plot.y_label = "axial strain \u03b5\u2081 [%]";
        // Strain is plotted downwards, so compression makes the curve sink as the stress rises.
        plot.y_downward = true;
        for (int r = 1; r <= s.maxData; ++r)
            measured.points.emplace_back(measured_axial_stress(s, r), oedometer_measured_strain(s, r));
        for (int r = 1; r <= s.maxResults; ++r)
            simulated.points.emplace_back(result(s, r, 3), result(s, r, 7));
        plot.series = {measured, simulated};
        add_caption(plot, "\u03b5\u2081: ", s, FitQuantity::axial_strain);
        return plot;
    }
    if (chart == TestChart::second) {
        plot.title = "Void ratio";
        plot.y_label = "void ratio e [-]";
        // Void ratios cover a narrow band away from zero; an axis from zero would flatten the
        // curve.
        plot.y_takes_zero = false;
        if (measured_void_ratios(s)) {
            for (int r = 1; r <= s.maxData; ++r)
                measured.points.emplace_back(measured_axial_stress(s, r), data(s, r, 6));
        } else if (s.maxData > 0) {
            plot.note = "the measured file holds no void ratio (its column 6 is 0)";
        }
        plot.series = {measured};
        return plot;
    }
    plot.title = "No chart";
    plot.note = "an oedometer test has no \u03c3\u2083: no stress path, no stress ratio";
    return plot;
}

} // namespace

// Fills the series row by row for the chosen chart. Assigning plot.series copies the local series,
// so names, colours and points must be complete before that line. When no points come together,
// draw_plot shows the note set here.
PlotContent test_plot(const KorvoState& s, TestChart chart) {
    if (s.lab_test == LabTest::oedometer) return oedometer_plot(s, chart);
    PlotContent plot;
    const QString strain = "axial strain \u03b5\u2081 [%]";
    const bool drained = drained_test(s);
    PlotSeries measured = measured_series("measured", measured_total_colour());
    PlotSeries simulated = series("simulated", simulated_total_colour());
    PlotSeries measured_eff = measured_series("measured, effective", measured_effective_colour());
    PlotSeries simulated_eff = series("simulated, effective", simulated_effective_colour());
    plot.note = s.maxData > 0 ? "no values" : "no measured test opened";
    switch (chart) {
    case TestChart::deviator:
        plot.title = "Deviator";
        plot.x_label = strain;
        plot.y_label = "q = \u03c3\u2081 \u2212 \u03c3\u2083 [kPa]";
        for (int r = 1; r <= s.maxData; ++r) measured.points.emplace_back(data(s, r, 5), data(s, r, 15));
        for (int r = 1; r <= s.maxResults; ++r)
            simulated.points.emplace_back(result(s, r, 7), result(s, r, 8));
        plot.series = {measured, simulated};
        add_caption(plot, "q: ", s, FitQuantity::deviator);
        break;
    case TestChart::second:
        plot.x_label = strain;
        if (drained) {
            plot.title = "Volumetric strain (compression positive)";
            plot.y_label = "\u03b5v [%]";
            // A measured file without volumetric strain holds zeros in
            // its column: no curve then, and the chart says why.
            bool measured_ev = false;
            for (int r = 1; r <= s.maxData; ++r) measured_ev = measured_ev || data(s, r, 4) != 0.0;
            if (measured_ev)
                for (int r = 1; r <= s.maxData; ++r)
                    measured.points.emplace_back(data(s, r, 5), data(s, r, 4));
            else if (s.maxData > 0)
                plot.note = "the measured file holds no volumetric strain (its column 4 is 0)";
            if (s.VolumetricAnalysis) {
                for (int r = 1; r <= s.maxResults; ++r)
                    simulated.points.emplace_back(result(s, r, 7),
                                                  s.SimulatedVolumetric[static_cast<std::size_t>(r)]);
                // Added only along with the simulated curve; without the volumetric option the
                // caption below explains its absence, provided there are measured values and
                // results to compare.
                add_caption(plot, "\u03b5v: ", s, FitQuantity::volumetric_strain);
            } else if (measured_ev && s.maxResults > 0) {
                plot.captions.push_back("simulated \u03b5v: computed with the volumetric option only");
            }
        } else {
            plot.title = "Pore pressure";
            plot.y_label = "u [kPa]";
            for (int r = 1; r <= s.maxData; ++r) measured.points.emplace_back(data(s, r, 5), data(s, r, 3));
            for (int r = 1; r <= s.maxResults; ++r)
                simulated.points.emplace_back(result(s, r, 7), result(s, r, 6));
            add_caption(plot, "u: ", s, FitQuantity::pore_pressure);
        }
        plot.series = {measured, simulated};
        break;
    case TestChart::stress_path:
        plot.title = "Stress path";
        plot.x_label = "p\u2032 = (\u03c3\u2081\u2032 + 2\u03c3\u2083\u2032) / 3 [kPa]";
        plot.y_label = "q = \u03c3\u2081 \u2212 \u03c3\u2083 [kPa]";
        // With next to no pore pressure the total and effective paths coincide, so one pair is
        // drawn, in the effective colours.
        if (drained) {
            measured.colour = measured_effective_colour();
            simulated.colour = simulated_effective_colour();
            for (int r = 1; r <= s.maxData; ++r)
                measured.points.emplace_back(measured_cambridge_p(s, r), data(s, r, 15));
            for (int r = 1; r <= s.maxResults; ++r)
                simulated.points.emplace_back(simulated_cambridge_p(s, r), result(s, r, 8));
            plot.series = {measured, simulated};
        } else {
            measured.name = "measured, total";
            simulated.name = "simulated, total";
            simulated.dashed = true;
            for (int r = 1; r <= s.maxData; ++r) {
                // The total path leaves out the pore pressure. As u cancels in s1 - s3, both paths
                // share the same q in a row and lie apart horizontally by u.
                measured.points.emplace_back(data(s, r, 10) - data(s, r, 11) / 3.0, data(s, r, 15));
                measured_eff.points.emplace_back(measured_cambridge_p(s, r), data(s, r, 15));
            }
            for (int r = 1; r <= s.maxResults; ++r) {
                simulated.points.emplace_back(result(s, r, 11) - result(s, r, 12) / 3.0, result(s, r, 8));
                simulated_eff.points.emplace_back(simulated_cambridge_p(s, r), result(s, r, 8));
            }
            plot.series = {measured, measured_eff, simulated, simulated_eff};
        }
        add_caption(plot, "q: ", s, FitQuantity::deviator);
        break;
    case TestChart::stress_ratio:
        plot.title = "Stress ratio";
        plot.x_label = strain;
        for (int r = 1; r <= s.maxData; ++r) measured.points.emplace_back(data(s, r, 5), data(s, r, 13));
        for (int r = 1; r <= s.maxResults; ++r)
            simulated.points.emplace_back(result(s, r, 7), result(s, r, 9));
        if (drained) {
            // Without pore pressure the effective ratio is the total one.
            plot.y_label = "\u03c3\u2081/\u03c3\u2083 [-]";
            plot.series = {measured, simulated};
            add_caption(plot, "\u03c3\u2081/\u03c3\u2083: ", s, FitQuantity::stress_ratio);
            break;
        }
        // Pore pressure lowers both stresses by the same amount and so raises the ratio: 300/100
        // is 3, but with u = 20 it is 280/80 = 3.5. The caption below rates the effective ratio.
        plot.y_label = "\u03c3\u2081/\u03c3\u2083 and \u03c3\u2081\u2032/\u03c3\u2083\u2032 [-]";
        measured.name = "measured, total";
        simulated.name = "simulated, total";
        for (int r = 1; r <= s.maxData; ++r) measured_eff.points.emplace_back(data(s, r, 5), data(s, r, 14));
        for (int r = 1; r <= s.maxResults; ++r)
            simulated_eff.points.emplace_back(result(s, r, 7), result(s, r, 10));
        plot.series = {measured, measured_eff, simulated, simulated_eff};
        add_caption(plot, "\u03c3\u2081\u2032/\u03c3\u2083\u2032: ", s, FitQuantity::effective_stress_ratio);
        break;
    }
    return plot;
}

// Two series hold the same points, one for the line and one for the dots, because a marker series
// is not joined. Only the line has a name, so the legend shows one entry, and a single generation
// is still visible as a dot.
PlotContent objective_plot(const std::vector<QPointF>& best_by_generation) {
    PlotContent plot;
    plot.title = "Objective of the best candidate";
    plot.x_label = "generation";
    plot.y_label = "objective [-]";
    plot.note = "no generation scored yet";
    PlotSeries line = series("best so far", QColor(0, 0, 160));
    line.points = best_by_generation;
    PlotSeries dots = series(QString(), QColor(0, 0, 160));
    dots.points = best_by_generation;
    dots.markers = true;
    plot.series = {line, dots};
    return plot;
}

EnvelopePoints envelope_points(const KorvoState& s) {
    EnvelopePoints points;
    if (s.maxData < 1) return points;
    int peak_row = 1;
    // The strict comparison keeps the first of several equal peaks. The residual point is simply
    // the last row, wherever the test ended.
    for (int r = 2; r <= s.maxData; ++r)
        if (data(s, r, 15) > data(s, peak_row, 15)) peak_row = r;
    points.peak = QPointF(measured_cambridge_p(s, peak_row), data(s, peak_row, 15));
    points.residual = QPointF(measured_cambridge_p(s, s.maxData), data(s, s.maxData, 15));
    return points;
}

// The Mohr-Coulomb limit for triaxial compression in terms of p' and q. For 30 degrees and 10 kPa
// the denominator is 2.5, the slope 3 / 2.5 = 1.2 and the intercept 51.96 / 2.5 = 20.8 kPa. The
// denominator stays between 2 and 4, so the divisions can't meet zero.
CambridgeLine mohr_coulomb_line(double phi_degrees, double cohesion_kpa) {
    const double phi = phi_degrees * M_PI / 180.0;
    const double denominator = 3.0 - std::sin(phi);
    CambridgeLine line;
    line.slope = 6.0 * std::sin(phi) / denominator;
    line.intercept = 6.0 * cohesion_kpa * std::cos(phi) / denominator;
    return line;
}

// Collects one peak and one end point per test, then lays the identified lines over them. Null
// entries and tests without rows are skipped. A null parameters pointer leaves the lines out;
// otherwise the array must reach at least index 15.
PlotContent envelope_plot(const std::vector<const KorvoState*>& tests, const double* parameters) {
    PlotContent plot;
    plot.title = "Strength envelope";
    plot.x_label = "p\u2032 = (\u03c3\u2081\u2032 + 2\u03c3\u2083\u2032) / 3 [kPa]";
    plot.y_label = "q = \u03c3\u2081 \u2212 \u03c3\u2083 [kPa]";
    plot.note = "no measured test";
    PlotSeries peak = series("measured peak", QColor(200, 0, 0));
    PlotSeries residual = series("measured end of test", QColor(0, 0, 200));
    peak.markers = residual.markers = true;
    double p_max = 0.0;
    for (const KorvoState* s : tests) {
        if (s == nullptr || s->maxData < 1) continue;
        const EnvelopePoints points = envelope_points(*s);
        peak.points.push_back(points.peak);
        residual.points.push_back(points.residual);
        char pressure[64];
        std::snprintf(pressure, sizeof pressure, "%.0f", cell_pressure(*s));
        const QString label = QString("\u03c3\u2083 = %1").arg(pressure);
        // The cell pressures tell the tests of a series apart.
        if (tests.size() > 1) {
            // Labels go in together with the points, one each, because draw_plot matches them by
            // index.
            peak.labels.push_back(label);
            residual.labels.push_back(label);
        }
        p_max = std::max({p_max, points.peak.x(), points.residual.x()});
    }
    plot.series = {peak, residual};
    // The lines need a length, which comes from the largest p'; without a positive one there is
    // nothing to scale them to.
    if (parameters != nullptr && p_max > 0.0) {
        // Material line: 8 phip, 11 cp, 13 phir, 15 cr (from 0).
        struct Strength {
            int phi, c;
            const char* name;
            QColor colour;
        };
        const Strength strengths[] = {{8, 11, "peak", QColor(200, 0, 0)},
                                      {13, 15, "residual", QColor(0, 0, 200)}};
        for (const Strength& st : strengths) {
            const double phi = parameters[st.phi];
            const double c = parameters[st.c];
            // A friction angle that is zero, negative or not finite skips this line only; the
            // other one is still tried.
            if (!std::isfinite(phi) || !std::isfinite(c) || phi <= 0.0) continue;
            const CambridgeLine line = mohr_coulomb_line(phi, c);
            char name[96];
            std::snprintf(name, sizeof name, "identified %s: \u03c6 = %.1f\u00b0, c = %.1f kPa", st.name, phi,
                          c);
            PlotSeries s = series(QString::fromUtf8(name), st.colour);
            s.dashed = true;
            const double p_end = p_max * 1.15;
            // Two points define the straight line, ending 15 % beyond the last test. With p_max =
            // 200, slope 1.2 and intercept 20.8 it runs from (0, 20.8) to (230, 296.8), and
            // draw_plot counts both ends in the extent.
            s.points = {QPointF(0.0, line.intercept), QPointF(p_end, line.intercept + line.slope * p_end)};
            plot.series.push_back(s);
        }
    }
    return plot;
}

} // namespace korvo::window
