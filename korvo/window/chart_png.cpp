#include "chart_png.h"

#include "charts.h"
#include "workbench_charts.h"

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

constexpr int panel_width = 640;
constexpr int panel_height = 440;
constexpr int title_height = 44;

void set_font(QPainter& painter, int pixels) {
    QFont font = painter.font();
    font.setPixelSize(pixels);
    painter.setFont(font);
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
    const int height = title_height + 2 * panel_height;
    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    set_font(painter, 20);
    QFont bold = painter.font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(QRect(0, 0, width, title_height), Qt::AlignCenter, test_title(state));
    set_font(painter, 14);
    QFont normal = painter.font();
    normal.setBold(false);
    painter.setFont(normal);
    for (int i = 0; i < test_chart_count; ++i) {
        const QRectF area((i % 2) * panel_width, title_height + (i / 2) * panel_height, panel_width,
                          panel_height);
        draw_plot(painter, area.adjusted(6, 4, -6, -4), test_plot(state, static_cast<TestChart>(i)));
    }
    return sheet;
}

QImage render_envelope_sheet(const std::vector<const KorvoState*>& tests, const double* parameters) {
    QImage sheet(900, 640, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    set_font(painter, 15);
    draw_plot(painter, QRectF(8, 8, 884, 624), envelope_plot(tests, parameters));
    return sheet;
}

namespace {

bool write_png(const QImage& image, const std::string& png_path, std::string& error) {
    QImageWriter writer(QString::fromStdString(png_path), "png");
    if (!writer.write(image)) {
        error = png_path + ": cannot write the chart image: " + writer.errorString().toStdString();
        return false;
    }
    return true;
}

} // namespace

bool write_chart_png(const KorvoState& state, const std::string& png_path, std::string& error) {
    const std::unique_ptr<QGuiApplication> application = ensure_gui_application();
    return write_png(render_chart_sheet(state), png_path, error);
}

bool write_envelope_png(const std::vector<const KorvoState*>& tests, const double* parameters,
                        const std::string& png_path, std::string& error) {
    const std::unique_ptr<QGuiApplication> application = ensure_gui_application();
    return write_png(render_envelope_sheet(tests, parameters), png_path, error);
}

} // namespace korvo::window
