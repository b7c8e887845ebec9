/*
 * Draws a test's charts, or the envelope of several tests, with a QPainter and saves the drawing
 * as PNG, SVG or PDF. The sheet functions fix size and layout; the picture writers pass a size and
 * a drawing callback to write_picture, so that each format runs the same drawing code. A failure
 * comes back as false with a text in the error string.
 */
#include "chart_pictures.h"

#include "charts.h"
#include "picture_format.h"
#include "workbench_charts.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <algorithm>
#include <clocale>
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

} // namespace

// Returns null if an application already exists. Otherwise the caller owns the new one and must
// keep it alive while it paints, since drawing text needs it; the offscreen platform lets it run
// without a display.
std::unique_ptr<QGuiApplication> ensure_gui_application() {
    if (QCoreApplication::instance() != nullptr) return nullptr;
    // Qt takes the options it understands out of argv, so the vector is
    // made afresh for every application object (a series draws one picture
    // per test, each with an application of its own).
    static int argc;
    // Static, because QGuiApplication refers to argc and argv for its whole life, which outlasts
    // this call.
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

QSize chart_sheet_size() {
    return QSize(2 * panel_width, title_height + 2 * panel_height);
}

QSize chart_sheet_size(const KorvoState& state) {
    if (test_chart_count_of(state) > 2) return chart_sheet_size();
    // 640 * 4 / 5 + 8 = 520, so the sheet is 1280 x 564. draw_chart_grid then takes min(520, 0.8 *
    // 640) = 512 as the row height, which leaves 8 pixels free at the bottom.
    return QSize(2 * panel_width, title_height + panel_width * 4 / 5 + 8);
}

QSize envelope_sheet_size() {
    return QSize(900, 640);
}

void draw_chart_grid(QPainter& painter, const KorvoState& state, const QRectF& area, int font_pixels) {
    painter.save();
    painter.fillRect(area, Qt::white);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // The title band grows with the font: 14 pixels give 44, which is title_height, and 28 give
    // 88.
    const double title = font_pixels * 44.0 / 14.0;
    set_font(painter, font_pixels * 20 / 14);
    QFont bold = painter.font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(area.left(), area.top(), area.width(), title), Qt::AlignCenter,
                     test_title(state));
    // set_font changes only the size of the painter's current font, so the title's bold has to be
    // cleared separately.
    set_font(painter, font_pixels);
    QFont normal = painter.font();
    normal.setBold(false);
    painter.setFont(normal);
    // Two charts (an oedometer test) side by side in one row, about as
    // high as the four charts' rows.
    const int charts = test_chart_count_of(state);
    const double width = area.width() / 2.0;
    const double height =
        charts > 2 ? (area.height() - title) / 2.0 : std::min(area.height() - title, 0.8 * width);
    for (int i = 0; i < charts; ++i) {
        // Fills row by row: i = 2 gives column 0 and, by integer division, row 1. The same index
        // is cast to TestChart, so the order of that enum's values sets the places.
        const QRectF panel(area.left() + (i % 2) * width, area.top() + title + (i / 2) * height, width,
                           height);
        draw_plot(painter, panel.adjusted(6, 4, -6, -4), test_plot(state, static_cast<TestChart>(i)));
    }
    painter.restore();
}

void draw_chart_sheet(QPainter& painter, const KorvoState& state) {
    // At 14 pixels four charts get panels of exactly 640 x 440, as (924 - 44) / 2 = 440.
    draw_chart_grid(painter, state, QRectF(QPointF(0, 0), QSizeF(chart_sheet_size(state))), 14);
}

void draw_envelope_sheet(QPainter& painter, const std::vector<const KorvoState*>& tests,
                         const double* parameters) {
    const QSize size = envelope_sheet_size();
    painter.save();
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    set_font(painter, 15);
    draw_plot(painter, QRectF(8, 8, size.width() - 16, size.height() - 16), envelope_plot(tests, parameters));
    painter.restore();
}

// Makes no application of its own, unlike write_picture, so one must already exist for the text to
// be drawn.
QImage render_chart_sheet(const KorvoState& state) {
    QImage sheet(chart_sheet_size(state), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    draw_chart_sheet(painter, state);
    return sheet;
}

QImage render_envelope_sheet(const std::vector<const KorvoState*>& tests, const double* parameters) {
    QImage sheet(envelope_sheet_size(), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    draw_envelope_sheet(painter, tests, parameters);
    return sheet;
}

bool write_picture(const std::string& path, QSize size, const std::function<void(QPainter&)>& draw,
                   std::string& error) {
    // Declared first so that it is destroyed last, after the images, generators and painters
    // below.
    const std::unique_ptr<QGuiApplication> application = ensure_gui_application();
    const QString name = QString::fromStdString(path);
    switch (picture_format(path)) {
    case PictureFormat::png: {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The inner scope ends the painter before the image is written.
            QPainter painter(&image);
            draw(painter);
        }
        QImageWriter writer(name, "png");
        if (!writer.write(image)) {
            error = path + ": cannot write the picture: " + writer.errorString().toStdString();
            return false;
        }
        return true;
    }
    case PictureFormat::svg: {
        // Drawn into memory first: a drawing that cannot be saved leaves an
        // earlier file of that name as it was.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(size);
        generator.setViewBox(QRect(QPoint(0, 0), size));
        generator.setTitle("korvo");
        {
            // The generator completes its document when the painter ends, so the buffer may be
            // read only after this scope.
            QPainter painter(&generator);
            draw(painter);
        }
        QFile file(name);
        // QFile buffers its writes, so a full disk may show only at the flush; the byte count
        // alone would not tell.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(buffer.data()) != buffer.size() || !file.flush()) {
            error = path + ": cannot write the picture: " + file.errorString().toStdString();
            return false;
        }
        return true;
    }
    case PictureFormat::pdf: {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            // One page of the sheet's size, a pixel of the sheet one point.
            QPdfWriter writer(&buffer);
            // At 72 dots per inch one painter unit is one point, so the drawing needs no scaling.
            writer.setResolution(72);
            // ExactMatch keeps Qt from replacing the sheet's size by a standard paper size close
            // to it.
            writer.setPageSize(QPageSize(QSizeF(size), QPageSize::Point, QString(), QPageSize::ExactMatch));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            writer.setCreator("korvo");
            // The PDF is complete once the painter and then the writer are gone, hence the block
            // around both before the buffer is saved.
            QPainter painter(&writer);
            draw(painter);
        }
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(buffer.data()) != buffer.size() || !file.flush()) {
            error = path + ": cannot write the picture: " + file.errorString().toStdString();
            return false;
        }
        return true;
    }
    case PictureFormat::unknown:
        break;
    }
    // Reached only for an unknown format, as the other cases return; nothing has been drawn or
    // opened by then.
    error = picture_path_problem(path, "the picture");
    return false;
}

bool write_chart_picture(const KorvoState& state, const std::string& path, std::string& error) {
    // Capturing by reference is enough, since write_picture calls the drawing before it returns
    // and does not keep it.
    return write_picture(
        path, chart_sheet_size(state), [&](QPainter& painter) { draw_chart_sheet(painter, state); }, error);
}

bool write_envelope_picture(const std::vector<const KorvoState*>& tests, const double* parameters,
                            const std::string& path, std::string& error) {
    return write_picture(
        path, envelope_sheet_size(),
        [&](QPainter& painter) { draw_envelope_sheet(painter, tests, parameters); }, error);
}

} // namespace korvo::window
