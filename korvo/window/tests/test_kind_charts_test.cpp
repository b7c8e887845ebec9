// Each kind of test in its own axes: an oedometer test's compression curve
// against sigma1 on a log scale (its strain downward) and its void ratio,
// with no stress path or stress ratio; an extension test's deviator and
// stress path below zero; the report of an oedometer test with its e1 RMS
// and its log-scale figures.
#include "chart_pictures.h"
#include "fit_measures.h"
#include "oedometer_pairs.h"
#include "report_html.h"
#include "test_kind.h"
#include "workbench_charts.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cmath>
#include <memory>
#include <vector>

using namespace korvo::window;
using korvo::KorvoState;
using korvo::LabTest;

namespace {

// A measured oedometer row as the import writes it: sigma1 split into
// columns 10 and 11 (sigma3 0), e1 [%] in 5, the void ratio in 6.
void oedometer_row(KorvoState& s, double s1, double e1, double e) {
    auto& d = s.Data[static_cast<std::size_t>(++s.maxData)];
    d[5] = e1;
    d[6] = e;
    d[10] = s1 / 2.0;
    d[11] = s1 / 2.0;
}

// A simulated oedometer step: sigma1 in column 3, e1 [%] in 7.
void simulated_oedometer_row(KorvoState& s, double s1, double e1) {
    auto& r = s.Results[static_cast<std::size_t>(++s.maxResults)];
    r[3] = s1;
    r[7] = e1;
}

// Loading 20 -> 2000 kPa and unloading to 200 kPa; the strain grows by
// 0.8 % a decade, so the points lie on a straight line in log sigma1.
std::unique_ptr<KorvoState> oedometer_test() {
    auto s = std::make_unique<KorvoState>();
    s->lab_test = LabTest::oedometer;
    s->TestKind = korvo::oedometer_test_kind;
    s->ITRmax = 100; // the run goes on: its last curves are scored
    s->names.FullProbName = "/lab/OE1.exp.txt";
    s->h = 20.0;
    s->r = 35.0;
    oedometer_row(*s, 20.0, 0.3, 0.80);
    oedometer_row(*s, 200.0, 1.1, 0.786);
    oedometer_row(*s, 2000.0, 1.9, 0.772);
    oedometer_row(*s, 200.0, 1.7, 0.775);
    return s;
}

struct Blob {
    double x = 0.0, y = 0.0;
    int pixels = 0;
};

// The centres of the groups of pixels of one colour, each group the pixels
// within 12 pixels of its first one.
std::vector<Blob> blobs(const QImage& image, const QColor& colour) {
    std::vector<Blob> found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != colour) continue;
            Blob* near = nullptr;
            for (Blob& b : found)
                if (std::fabs(b.x / b.pixels - x) < 12.0 && std::fabs(b.y / b.pixels - y) < 12.0) near = &b;
            if (near == nullptr) {
                found.push_back({});
                near = &found.back();
            }
            near->x += x;
            near->y += y;
            ++near->pixels;
        }
    for (Blob& b : found) {
        b.x /= b.pixels;
        b.y /= b.pixels;
    }
    return found;
}

// The chart drawn with its measured dots filled in a colour of their own
// and no legend, so that only the dots carry that colour.
std::vector<Blob> measured_dots(PlotContent plot) {
    const QColor marker(0, 200, 0);
    PlotSeries& measured = plot.series.front();
    measured.name.clear();
    measured.colour = marker;
    measured.open_markers = false;
    measured.marker_radius = 4.0;
    plot.series.resize(1);
    plot.captions.clear();
    QImage image(640, 440, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QFont font = painter.font();
        font.setPixelSize(14);
        painter.setFont(font);
        draw_plot(painter, QRectF(0, 0, 640, 440), plot);
    }
    return blobs(image, marker);
}

} // namespace

class TestKindCharts : public QObject {
    Q_OBJECT

  private slots:
    void oedometerDrawsStrainDownwardAgainstLogSigma1();
    void oedometerCurvesFollowTheRowsAndCountFromTheStart();
    void oedometerWithoutVoidRatioSaysSo();
    void extensionKeepsNegativeDeviatorAndStressPath();
    void reportOfAnOedometerHoldsItsStrainRmsAndLogFigures();
};

void TestKindCharts::oedometerDrawsStrainDownwardAgainstLogSigma1() {
    const auto s = oedometer_test();
    QCOMPARE(test_chart_count_of(*s), 2);
    const PlotContent curve = test_plot(*s, TestChart::deviator);
    QVERIFY(curve.x_log);
    QVERIFY(curve.x_label.contains(QString::fromUtf8("σ₁ [kPa]")));
    QVERIFY(curve.y_label.contains("[%]"));
    const std::vector<Blob> dots = measured_dots(curve);
    // Found from the top down: 20 kPa, 200 kPa loading, 200 kPa unloading,
    // 2000 kPa.
    QCOMPARE(static_cast<int>(dots.size()), 4);
    const Blob loading[] = {dots[0], dots[1], dots[3]};
    const Blob unloading = dots[2];
    // 20, 200 and 2000 kPa a decade apart: equally spaced columns; on a
    // linear axis 200 would sit a tenth of the way from 20 to 2000.
    const double decade = loading[1].x - loading[0].x;
    QVERIFY2(decade > 100.0, qPrintable(QString::number(decade)));
    QVERIFY(std::fabs((loading[2].x - loading[1].x) - decade) < 1.5);
    // The larger strain lower down, 0.8 % a decade: equal steps of rows.
    const double rows_a_decade = loading[1].y - loading[0].y;
    QVERIFY(rows_a_decade > 50.0);
    QVERIFY(std::fabs((loading[2].y - loading[1].y) - rows_a_decade) < 1.5);
    // The unloading point at 200 kPa: the column of 200 kPa, 0.2 % above
    // the largest strain.
    QVERIFY(std::fabs(unloading.x - loading[1].x) < 1.5);
    QVERIFY(std::fabs((loading[2].y - unloading.y) - rows_a_decade / 4.0) < 1.5);

    const PlotContent voids = test_plot(*s, TestChart::second);
    QVERIFY(voids.x_log);
    QVERIFY(voids.y_label.contains("void ratio"));
    QCOMPARE(static_cast<int>(measured_dots(voids).size()), 4);
    // One row of two charts: a sheet no higher than that row.
    const QImage sheet = render_chart_sheet(*s);
    QCOMPARE(sheet.size(), chart_sheet_size(*s));
    QVERIFY(sheet.height() < chart_sheet_size().height() * 3 / 4);
    // No stress path or ratios: those charts have nothing to draw.
    for (TestChart chart : {TestChart::stress_path, TestChart::stress_ratio})
        for (const PlotSeries& series : test_plot(*s, chart).series) QVERIFY(series.points.empty());
}

void TestKindCharts::oedometerCurvesFollowTheRowsAndCountFromTheStart() {
    auto s = oedometer_test();
    // The simulation starts at 110 kPa, halfway up the first loading's
    // strain in sigma1 from 20 to 200 kPa: the measured strains count from
    // 0.3 + 0.4 = 0.7 %. It loads, unloads and reloads in that order.
    const double steps[][2] = {{110.0, 0.0}, {2000.0, 1.3}, {200.0, 1.1}, {1000.0, 1.25}};
    for (const auto& step : steps) simulated_oedometer_row(*s, step[0], step[1]);
    const PlotContent curve = test_plot(*s, TestChart::deviator);
    QCOMPARE(static_cast<int>(curve.series.size()), 2);
    const std::vector<QPointF>& measured = curve.series[0].points;
    const std::vector<QPointF>& simulated = curve.series[1].points;
    const double measured_rows[][2] = {{20.0, -0.4}, {200.0, 0.4}, {2000.0, 1.2}, {200.0, 1.0}};
    QCOMPARE(static_cast<int>(measured.size()), 4);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(measured[static_cast<std::size_t>(i)].x(), measured_rows[i][0]);
        QVERIFY(std::fabs(measured[static_cast<std::size_t>(i)].y() - measured_rows[i][1]) < 1e-12);
    }
    QCOMPARE(static_cast<int>(simulated.size()), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(simulated[static_cast<std::size_t>(i)], QPointF(steps[i][0], steps[i][1]));
    // The RMS of e1 on the chart.
    bool rms = false;
    for (const QString& caption : curve.captions) rms = rms || caption.contains("RMS");
    QVERIFY(rms);
}

void TestKindCharts::oedometerWithoutVoidRatioSaysSo() {
    auto s = oedometer_test();
    for (int r = 1; r <= s->maxData; ++r) s->Data[static_cast<std::size_t>(r)][6] = 0.0;
    QVERIFY(!measured_void_ratios(*s));
    const PlotContent voids = test_plot(*s, TestChart::second);
    for (const PlotSeries& series : voids.series) QVERIFY(series.points.empty());
    QVERIFY(voids.note.contains("no void ratio"));
    // Nor does the report draw an empty figure for it.
    korvo::ReportContent c;
    c.tests = {s.get()};
    QCOMPARE(static_cast<int>(report_html(c).find("Void ratio e against")), -1);
}

void TestKindCharts::extensionKeepsNegativeDeviatorAndStressPath() {
    // Undrained extension at 200 kPa: sigma1 falls below sigma3, q < 0.
    auto s = std::make_unique<KorvoState>();
    s->lab_test = LabTest::extension;
    s->names.FullProbName = "/lab/TE1.exp.txt";
    const double rows[][3] = {{0.0, 200.0, 0.0}, {-0.5, 100.0, -20.0}, {-1.0, 20.0, -60.0}}; // e1, s1, u
    for (const auto& row : rows) {
        auto& d = s->Data[static_cast<std::size_t>(++s->maxData)];
        const double s1 = row[1], s3 = 200.0, u = row[2];
        d[3] = u;
        d[5] = row[0];
        d[10] = (s1 + s3) / 2.0;
        d[11] = (s1 - s3) / 2.0;
        d[13] = s1 / s3;
        d[14] = (s1 - u) / (s3 - u);
        d[15] = s1 - s3;
    }
    QCOMPARE(test_chart_count_of(*s), 4);
    QVERIFY(test_title(*s).contains("extension"));
    QVERIFY(test_title(*s).contains("undrained"));
    const PlotContent deviator = test_plot(*s, TestChart::deviator);
    QVERIFY(!deviator.x_log);
    QCOMPARE(deviator.series[0].points.back(), QPointF(-1.0, -180.0));
    // Falling strain to the left, falling deviator downward.
    const std::vector<Blob> q = measured_dots(deviator);
    QCOMPARE(static_cast<int>(q.size()), 3);
    QVERIFY(q[1].x < q[0].x - 50.0 && q[2].x < q[1].x - 50.0);
    QVERIFY(q[1].y > q[0].y + 50.0 && q[2].y > q[1].y + 50.0);
    // The effective stress path runs below the p' axis: q = 0 at the
    // start and -180 kPa at the end, where p' = (20 + 2 * 200) / 3 + 60.
    const PlotContent path = test_plot(*s, TestChart::stress_path);
    const std::vector<QPointF>& effective = path.series[1].points;
    QCOMPARE(effective.back(), QPointF((20.0 + 2.0 * 200.0) / 3.0 + 60.0, -180.0));
    PlotContent effective_only = path;
    std::swap(effective_only.series[0], effective_only.series[1]);
    const std::vector<Blob> p = measured_dots(effective_only);
    QCOMPARE(static_cast<int>(p.size()), 3);
    QVERIFY(p[2].y > p[0].y + 100.0);
    // The report's table names the kind.
    korvo::ReportContent c;
    c.tests = {s.get()};
    QVERIFY(report_html(c).find("<td>triaxial extension, undrained</td>") != std::string::npos);
}

void TestKindCharts::reportOfAnOedometerHoldsItsStrainRmsAndLogFigures() {
    auto s = oedometer_test();
    // The simulation from 20 kPa along the measured path, 0.3 % too soft at
    // 2000 kPa only: of the four scored rows one differs by 0.3 %, an RMS
    // of sqrt(0.09 / 4) = 0.150 %.
    const double steps[][2] = {{20.0, 0.0}, {200.0, 0.8}, {2000.0, 1.9}, {200.0, 1.4}};
    for (const auto& step : steps) simulated_oedometer_row(*s, step[0], step[1]);
    const korvo::FitMeasure e1 = korvo::fit_measure(*s, korvo::FitQuantity::axial_strain);
    QCOMPARE(e1.pairs, 4);
    QVERIFY2(std::fabs(e1.rms - 0.15) < 1e-9, qPrintable(QString::number(e1.rms)));
    korvo::ReportContent c;
    c.tests = {s.get()};
    const std::string html = report_html(c);
    // The kind named, no cell pressure, no peak deviator.
    QVERIFY(html.find("<td>oedometer</td><td class=\"n\">&ndash;</td>") != std::string::npos);
    QVERIFY(html.find("<td>OE1</td><td class=\"n\">&ndash;</td>") != std::string::npos);
    QVERIFY(html.find("RMS &epsilon;<sub>1</sub> [%]") != std::string::npos);
    QVERIFY(html.find("<td class=\"n\">0.150</td><td class=\"n\">4</td>") != std::string::npos);
    // The pairs said as an oedometer test's are made, not a triaxial test's.
    QVERIFY(html.find("every measured row beside the simulated axial strain at its sigma1 on the same loading, "
                      "unloading or reloading branch") != std::string::npos);
    QVERIFY(html.find("at or above its axial strain") == std::string::npos);
    // Two figures, both against sigma1 on a log scale, none of a stress path.
    int figures = 0;
    for (std::size_t at = html.find("<svg"); at != std::string::npos; at = html.find("<svg", at + 4))
        ++figures;
    QCOMPARE(figures, 2);
    QVERIFY(html.find("against &sigma;<sub>1</sub> on a log scale") != std::string::npos);
    QVERIFY(html.find("Stress path") == std::string::npos);
}

QTEST_MAIN(TestKindCharts)
#include "test_kind_charts_test.moc"
