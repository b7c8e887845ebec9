#include "chart_png.h"

#include "charts.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <memory>

namespace korvo::window {

namespace {

constexpr int panel_width = 600;
constexpr int panel_height = 420;
constexpr int margin_left = 78;
constexpr int margin_right = 24;
constexpr int margin_top = 40;
constexpr int margin_bottom = 56;
constexpr int legend_height = 44;

struct AxisTitles {
    const char* horizontal;
    const char* vertical;
};
// Stresses carry the unit of the measured file; strain is in percent.
constexpr std::array<AxisTitles, chart_count> axis_titles = {{
    {"axial strain e1 [%]", "deviator s1 - s3"},
    {"p = (s1 + s3) / 2", "q = (s1 - s3) / 2"},
    {"axial strain e1 [%]", "stress ratio s1 / s3"},
    {"axial strain e1 [%]", "pore pressure u"},
}};

// A tick step of 1, 2 or 5 times a power of ten giving about five ticks.
double tick_step(double range) {
    if (!(range > 0.0) || !std::isfinite(range)) return 1.0;
    const double raw = range / 5.0;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double ratio = raw / power;
    return (ratio < 1.5 ? 1.0 : ratio < 3.5 ? 2.0 : ratio < 7.5 ? 5.0 : 10.0) * power;
}

QString tick_text(double value, double step) {
    const int decimals = step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, std::fabs(value) < step * 1e-9 ? 0.0 : value);
    return QString::fromLatin1(text);
}

void draw_axes(QPainter& painter, const ChartFrame& frame, int chart) {
    const QRect& area = frame.area;
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    const QFontMetrics metrics(painter.font());
    if (frame.scale.valid) {
        // Horizontal ticks over the values the area shows.
        const double x_range = area.width() / frame.scale.horizontal;
        const double x_step = tick_step(x_range);
        for (double x = 0.0; x <= x_range + x_step * 1e-9; x += x_step) {
            const int column = chart_point(frame, x, 0.0).x();
            painter.drawLine(column, area.bottom(), column, area.bottom() + 5);
            const QString text = tick_text(x, x_step);
            painter.drawText(column - metrics.horizontalAdvance(text) / 2,
                             area.bottom() + 6 + metrics.ascent(), text);
        }
        const double y_range = area.height() / frame.scale.vertical;
        const double y_step = tick_step(y_range);
        for (double y = 0.0; y <= y_range + y_step * 1e-9; y += y_step) {
            const int row = chart_point(frame, 0.0, y).y();
            painter.drawLine(area.left() - 5, row, area.left(), row);
            const QString text = tick_text(y, y_step);
            painter.drawText(area.left() - 8 - metrics.horizontalAdvance(text),
                             row + metrics.ascent() / 2 - 1, text);
        }
    } else {
        painter.drawText(area, Qt::AlignCenter, "no positive measured values to scale this chart");
    }
    const AxisTitles& titles = axis_titles[static_cast<std::size_t>(chart)];
    painter.drawText(QRect(area.left(), area.bottom() + 8 + metrics.height(), area.width(), metrics.height()),
                     Qt::AlignHCenter, titles.horizontal);
    painter.save();
    painter.translate(area.left() - 62, area.center().y());
    painter.rotate(-90.0);
    painter.drawText(QRect(-area.height() / 2, -metrics.height(), area.height(), metrics.height()),
                     Qt::AlignHCenter, titles.vertical);
    painter.restore();
    QFont bold = painter.font();
    bold.setBold(true);
    painter.save();
    painter.setFont(bold);
    painter.drawText(QRect(area.left(), area.top() - margin_top + 8, area.width(), margin_top - 8),
                     Qt::AlignHCenter | Qt::AlignTop, chart_captions[static_cast<std::size_t>(chart)]);
    painter.restore();
}

void draw_legend(QPainter& painter, int top, int width) {
    struct Entry {
        QColor colour;
        const char* text;
    };
    const Entry entries[] = {{measured_total_colour(), "measured, total stresses"},
                             {measured_effective_colour(), "measured, effective stresses"},
                             {simulated_total_colour(), "simulated, total stresses"},
                             {simulated_effective_colour(), "simulated, effective stresses"}};
    const QFontMetrics metrics(painter.font());
    int total = 0;
    for (const Entry& e : entries) total += 40 + metrics.horizontalAdvance(e.text) + 30;
    int x = (width - total) / 2;
    const int y = top + legend_height / 2;
    for (const Entry& e : entries) {
        painter.setPen(QPen(e.colour, 3));
        painter.drawLine(x, y, x + 32, y);
        painter.setPen(Qt::black);
        painter.drawText(x + 40, y + metrics.ascent() / 2 - 1, e.text);
        x += 40 + metrics.horizontalAdvance(e.text) + 30;
    }
}

// Text needs a GUI application object (fonts); the batch mode has none, so
// one is made for the call, always on the display-less platform: a display
// named in the environment may be unreachable, and none is needed.
std::unique_ptr<QGuiApplication> ensure_gui_application() {
    if (QCoreApplication::instance() != nullptr) return nullptr;
    // Qt takes the options it understands out of argv, so the vector is
    // made afresh for every application object (a series draws one picture
    // per test, each with an application of its own).
    static int argc;
    static char name[] = "korvo", option[] = "-platform", platform[] = "offscreen";
    static char* argv[4];
    argc = 3;
    argv[0] = name;
    argv[1] = option;
    argv[2] = platform;
    argv[3] = nullptr;
    auto application = std::make_unique<QGuiApplication>(argc, argv);
    // Qt applies the user's locale to the C library; numbers stay in the C format.
    std::setlocale(LC_NUMERIC, "C");
    return application;
}

} // namespace

QImage render_chart_sheet(const KorvoState& state) {
    const int width = 2 * panel_width;
    const int height = 2 * panel_height + legend_height;
    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    QFont font = painter.font();
    font.setPixelSize(14);
    painter.setFont(font);

    std::array<ChartFrame, chart_count> frames;
    for (int i = 0; i < chart_count; ++i) {
        const int left = (i % 2) * panel_width + margin_left;
        const int top = (i / 2) * panel_height + margin_top;
        ChartFrame& frame = frames[static_cast<std::size_t>(i)];
        frame.area = QRect(left, top, panel_width - margin_left - margin_right,
                           panel_height - margin_top - margin_bottom);
        frame.scale = chart_scale(state, i, frame.area.width(), frame.area.height());
        frame.pen_width = 2.0;
        draw_axes(painter, frame, i);
    }
    // The curves share one painter; each family is clipped to its chart.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < chart_count; ++i) {
            std::array<ChartFrame, chart_count> one;
            one[static_cast<std::size_t>(i)] = frames[static_cast<std::size_t>(i)];
            painter.save();
            painter.setClipRect(frames[static_cast<std::size_t>(i)].area);
            QPainter* const painters[chart_count] = {&painter, &painter, &painter, &painter};
            if (pass == 0)
                draw_measured_curves(painters, one, state);
            else
                draw_simulated_curves(painters, one, state);
            painter.restore();
        }
    }
    draw_legend(painter, 2 * panel_height, width);
    return sheet;
}

bool write_chart_png(const KorvoState& state, const std::string& png_path, std::string& error) {
    const std::unique_ptr<QGuiApplication> application = ensure_gui_application();
    const QImage sheet = render_chart_sheet(state);
    QImageWriter writer(QString::fromStdString(png_path), "png");
    if (!writer.write(sheet)) {
        error = "cannot write the chart image: " + writer.errorString().toStdString();
        return false;
    }
    return true;
}

} // namespace korvo::window
