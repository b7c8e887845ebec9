/*
 * Lays the report out on A4 pages in memory and writes the file only once the PDF is complete. The
 * text is the HTML report without its figures, split into pages by a QTextDocument. One painter
 * then draws a page for each test and, for several tests, the envelope, with one page counter
 * running through them all.
 */
#include "report_pdf.h"

#include "chart_pictures.h"
#include "report_html.h"
#include "workbench_charts.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

#include <algorithm>
#include <memory>

namespace korvo::window {

namespace {

// At 96 dots per inch an A4 page is 794 x 1123 dots; the margins are 15 mm.
constexpr int dots_per_inch = 96;

// Draws below the given area, in the bottom margin, so it must be called after the page's clip and
// scale are restored; a clip to the area would cut the number off.
void draw_page_number(QPainter& painter, const QRectF& page, int number) {
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    painter.setPen(QColor(90, 90, 90));
    painter.drawText(QRectF(page.left(), page.bottom() + 6, page.width(), 16),
                     Qt::AlignHCenter | Qt::AlignTop, QString::number(number));
}

} // namespace

bool write_report_pdf(const ReportContent& content, const std::string& path, std::string& error) {
    const std::unique_ptr<QGuiApplication> application = ensure_gui_application();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The scope closes the painter and then the writer before the buffer is read, since the
        // PDF is finished only when painting ends.
        QPdfWriter writer(&buffer);
        // At this resolution one pixel of the text layout is one dot on the page, so the 10 pixel
        // font below comes to 7.5 points.
        writer.setResolution(dots_per_inch);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(15, 15, 15, 18), QPageLayout::Millimeter));
        writer.setCreator("korvo");
        writer.setTitle("Identification report");
        const QRectF page = writer.pageLayout().paintRectPixels(dots_per_inch);
        // The painter's origin is the inner corner of the margins, so the area starts at 0, 0 and
        // measures about 680 by 998 dots.
        const QRectF area(0, 0, page.width(), page.height());

        QTextDocument document;
        // Must come before setHtml, as Qt applies a default style sheet only to HTML set after it.
        document.setDefaultStyleSheet(
            "body { font-family: 'DejaVu Sans'; } th { background-color: #eeeeee; }");
        QFont font("DejaVu Sans");
        font.setPixelSize(10);
        document.setDefaultFont(font);
        document.setHtml(QString::fromStdString(report_html(content, false)));
        document.setPageSize(area.size());
        document.documentLayout(); // lays the text out in pages of that size

        QPainter painter(&writer);
        int number = 0;
        const int text_pages = std::max(1, document.pageCount());
        for (int p = 0; p < text_pages; ++p) {
            // The writer starts on an open page; a call for the first one would leave a blank page
            // in front.
            if (p > 0) writer.newPage();
            painter.save();
            painter.setClipRect(area);
            // The document is one tall strip. For the third page, p is 2 and the strip moves up by
            // two page heights, while the clip hides its neighbours.
            painter.translate(0, -p * area.height());
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = QRectF(0, p * area.height(), area.width(), area.height());
            document.documentLayout()->draw(&painter, context);
            painter.restore();
            draw_page_number(painter, area, ++number);
        }
        // The figures: each sheet scaled to the page's width.
        auto figure_page = [&](QSize size, const std::function<void(QPainter&)>& draw) {
            writer.newPage();
            painter.save();
            // The smaller ratio lets the whole sheet fit: one twice as wide as the area, and no
            // higher, is drawn at half size.
            const double scale = std::min(area.width() / size.width(), area.height() / size.height());
            painter.scale(scale, scale);
            draw(painter);
            painter.restore();
            draw_page_number(painter, area, ++number);
        };
        // A test's charts fill the page's width, each about as high as wide.
        for (const KorvoState* test : content.tests) {
            writer.newPage();
            // Drawn at the sheet's own scale, then shrunk to the page.
            constexpr double shrink = 0.6;
            painter.save();
            painter.scale(shrink, shrink);
            // Dividing by shrink makes a square of about 1133 units, which the scale of 0.6 brings
            // back to the full width of 680.
            draw_chart_grid(painter, *test, QRectF(0, 0, area.width() / shrink, area.width() / shrink), 14);
            painter.restore();
            draw_page_number(painter, area, ++number);
        }
        if (content.tests.size() > 1) {
            const double* parameters =
                content.values.size() >= material_values ? content.values.data() : nullptr;
            figure_page(envelope_sheet_size(),
                        [&](QPainter& p) { draw_envelope_sheet(p, content.tests, parameters); });
        }
    }
    QFile file(QString::fromStdString(path));
    // The old file is truncated only here, after all drawing is done.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(buffer.data()) != buffer.size() || !file.flush()) {
        error = path + ": cannot write the report: " + file.errorString().toStdString();
        return false;
    }
    return true;
}

} // namespace korvo::window
