// The report of an identification and the figures in it: the HTML file
// stands alone (its figures inline, nothing from the network), holds the
// tests' conditions, the identified values with units and verdicts and the
// RMS of each test; the PDF has its text pages and one page of figures per
// test; a legend names only the curves that are drawn; and the workbench's
// Report button writes the report of the open working folder.
#include "chart_pictures.h"
#include "fit_measures.h"
#include "report_file.h"
#include "report_html.h"
#include "test_files.h"
#include "window_test_support.h"
#include "workbench_charts.h"
#include "workbench_window.h"

#include <QAction>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace korvo::window;

namespace {

// A test of rows (e1 [%], s1, s3, u) in kPa, compression positive: measured
// into Data, simulated into Results.
struct Row {
    double e1, s1, s3, u;
};

std::unique_ptr<korvo::KorvoState> test_of(const std::string& name, const std::vector<Row>& measured,
                                           const std::vector<Row>& simulated) {
    auto s = std::make_unique<korvo::KorvoState>();
    s->names.FullProbName = "/lab/" + name + ".exp.txt";
    s->names.ProbName = name + ".exp";
    s->names.FullFEMname = "/lab/FEM/" + name + ".INP";
    s->h = 76.0;
    s->r = 19.0;
    s->ITRmax = 100;
    s->ITR = 2;
    int n = 0;
    for (const Row& r : measured) {
        auto& d = s->Data[static_cast<std::size_t>(++n)];
        d[3] = r.u;
        d[5] = r.e1;
        d[10] = (r.s1 + r.s3) / 2.0;
        d[11] = (r.s1 - r.s3) / 2.0;
        d[12] = (r.s1 + r.s3) / 2.0 - r.u;
        d[13] = r.s1 / r.s3;
        d[14] = (r.s1 - r.u) / (r.s3 - r.u);
        d[15] = r.s1 - r.s3;
    }
    s->maxData = n;
    n = 0;
    for (const Row& r : simulated) {
        auto& d = s->Results[static_cast<std::size_t>(++n)];
        d[6] = r.u;
        d[7] = r.e1;
        d[8] = r.s1 - r.s3;
        d[9] = r.s1 / r.s3;
        d[10] = (r.s1 - r.u) / (r.s3 - r.u);
        d[11] = (r.s1 + r.s3) / 2.0;
        d[12] = (r.s1 - r.s3) / 2.0;
    }
    s->maxResults = n;
    return s;
}

// A drained test at 100 kPa whose simulated deviator is 5 kPa above the
// measured one at every paired strain, and an undrained one at 200 kPa.
struct Series {
    std::unique_ptr<korvo::KorvoState> drained =
        test_of("D100", {{0, 100, 100, 0}, {1, 300, 100, 0}, {2, 350, 100, 0}, {3, 330, 100, 0}},
                {{1, 305, 100, 0}, {2, 355, 100, 0}, {3, 335, 100, 0}});
    std::unique_ptr<korvo::KorvoState> undrained =
        test_of("U200", {{0, 200, 200, 0}, {1, 380, 200, 40}, {2, 420, 200, 10}, {3, 430, 200, -20}},
                {{1, 380, 200, 42}, {2, 420, 200, 12}, {3, 430, 200, -18}});

    korvo::ReportContent content(bool both) const {
        korvo::ReportContent c;
        c.tests = {drained.get()};
        if (both) c.tests.push_back(undrained.get());
        c.values = {2.0, 40.3125, 0.3, 0.0, 25, 5, 0.5, 1.5, 36.25, 0.5, 1.5, 10, 6, 30.5, 6, 2, 0.3, 3};
        c.ranges.assign(korvo::material_values, {0.0, 0.0});
        for (std::size_t i = 0; i < c.values.size(); ++i) c.ranges[i] = {c.values[i], c.values[i]};
        c.ranges[1] = {20.0, 80.0};
        c.ranges[8] = {28.0, 44.0};
        c.objective = 6.25;
        c.identifiability_made = true;
        korvo::ParameterFinding e;
        e.name = "E";
        e.value = 40.3125;
        e.std_error = 0.262;
        e.percent_of_range = 0.44;
        e.verdict = korvo::Verdict::determined;
        korvo::ParameterFinding phip = e;
        phip.name = "phip";
        phip.std_error = 7.5;
        phip.percent_of_range = 47.0;
        phip.verdict = korvo::Verdict::undetermined;
        phip.spread_percent = 12.5;
        c.identifiability.parameters = {e, phip};
        c.remarks = {"phip = 36.250 is at the upper bound <of its range>"};
        c.ga_path = "/lab/GA/soil.GA";
        c.command = "korvo --batch --best --report r.html";
        c.created = "2026-12-31 12:00 UTC";
        return c;
    }
};

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

} // namespace

class Report : public QObject {
    Q_OBJECT

  private slots:
    void htmlStandsAloneAndHoldsTheResults();
    void pdfHoldsTheTextThenAPageOfFiguresPerTest();
    void unwritableReportIsNamedAndNothingIsLeft();
    void legendNamesOnlyDrawnCurvesAndEachChartItsRms();
    void workbenchReportButtonWritesTheReport();
};

void Report::htmlStandsAloneAndHoldsTheResults() {
    const Series series;
    const std::string html = report_html(series.content(true));
    // Four figures per test and the envelope of the series, all inline.
    QCOMPARE(count(html, "<svg"), 4 * 2 + 1);
    QCOMPARE(count(html, "</svg>"), 4 * 2 + 1);
    // Nothing to fetch: no scripts, style sheets, images or fonts from
    // elsewhere (the SVG namespace is a name, not a request).
    for (const char* fetch : {"<script", "<link", "<img", "<iframe", "@import", "url(", "src=", "href="})
        QVERIFY2(html.find(fetch) == std::string::npos, fetch);
    std::string without_namespace = html;
    for (std::size_t at; (at = without_namespace.find("http://www.w3.org/")) != std::string::npos;)
        without_namespace.erase(at, 18);
    QVERIFY(without_namespace.find("http") == std::string::npos);
    // The tests' conditions, the values with units and verdicts.
    QVERIFY(html.find("triaxial compression, drained") != std::string::npos);
    QVERIFY(html.find("triaxial compression, undrained") != std::string::npos);
    QVERIFY(html.find(">200.0<") != std::string::npos); // sigma3 of U200
    QVERIFY(html.find("<b>E</b> Young's modulus</td><td>MPa</td><td class=\"n\">40.31<") !=
            std::string::npos);
    QVERIFY(html.find("&plusmn; 0.262") != std::string::npos);
    QVERIFY(html.find("class=\"undetermined\">undetermined<") != std::string::npos);
    QVERIFY(html.find(">12.5<") != std::string::npos); // the starts' spread of phip
    QVERIFY(html.find("Held fixed (not searched): rho 2 t/m3") != std::string::npos);
    // The RMS of the drained deviator: 5 kPa at every pair, 2 % of the peak 250.
    const double rms = korvo::fit_measure(*series.drained, korvo::FitQuantity::deviator).rms;
    QCOMPARE(rms, 5.0);
    QVERIFY(html.find("<td class=\"n\">250.0</td><td class=\"n\">5.00</td><td class=\"n\">2.00</td>") !=
            std::string::npos);
    // Text from the files is escaped, not markup.
    QVERIFY(html.find("&lt;of its range&gt;") != std::string::npos);
    QVERIFY(html.find("Strength envelope of the series") != std::string::npos);
    // One test: no envelope.
    const std::string single = report_html(series.content(false));
    QCOMPARE(count(single, "<svg"), 4);
    QVERIFY(single.find("Strength envelope") == std::string::npos);
}

void Report::pdfHoldsTheTextThenAPageOfFiguresPerTest() {
    const Series series;
    korvo_test::TempDir dir;
    std::string error;
    for (bool both : {false, true}) {
        const std::string path = dir / (both ? "series.pdf" : "single.pdf");
        QVERIFY2(write_report(series.content(both), path, error), error.c_str());
        const std::string pdf = korvo_test::read_file(path);
        QCOMPARE(pdf.substr(0, 5), std::string("%PDF-"));
        // Pages: "/Type /Page" but not "/Type /Pages".
        const int pages =
            count(pdf, "/Type /Page\n") + count(pdf, "/Type /Page ") + count(pdf, "/Type /Page/");
        const int figure_pages = both ? 2 + 1 : 1;
        QVERIFY2(pages >= 1 + figure_pages && pages <= 3 + figure_pages, qPrintable(QString::number(pages)));
    }
}

void Report::unwritableReportIsNamedAndNothingIsLeft() {
    const Series series;
    korvo_test::TempDir dir;
    std::string error;
    QVERIFY(!write_report(series.content(false), "/nonexistent-folder/r.html", error));
    QVERIFY(error.find("/nonexistent-folder/r.html") != std::string::npos);
    QVERIFY(!write_report(series.content(false), dir / "r.docx", error));
    QVERIFY(error.find("r.docx") != std::string::npos);
    QVERIFY(!korvo_test::exists(dir / "r.docx"));
}

void Report::legendNamesOnlyDrawnCurvesAndEachChartItsRms() {
    // A curve without points gets no legend entry: its colour appears
    // nowhere, while a drawn curve's appears in the plot and the legend.
    PlotContent plot;
    plot.title = "t";
    PlotSeries drawn, ghost;
    drawn.name = "drawn";
    drawn.colour = QColor(0, 170, 0);
    drawn.points = {{0, 0}, {1, 1}};
    ghost.name = "ghost";
    ghost.colour = QColor(170, 0, 170);
    plot.series = {drawn, ghost};
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        draw_plot(painter, QRectF(0, 0, 400, 300), plot);
    }
    int drawn_pixels = 0, ghost_pixels = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            drawn_pixels += c.green() > 120 && c.red() < 60 && c.blue() < 60;
            ghost_pixels += c.red() > 120 && c.blue() > 120 && c.green() < 60;
        }
    QVERIFY(drawn_pixels > 50);
    QCOMPARE(ghost_pixels, 0);

    // The drained test: no simulated volumetric strain without the
    // volumetric option, and the chart says so instead of naming it.
    const Series series;
    const PlotContent second = test_plot(*series.drained, TestChart::second);
    for (const PlotSeries& s : second.series)
        if (s.name.startsWith("simulated")) QVERIFY(s.points.empty());
    const PlotContent deviator = test_plot(*series.drained, TestChart::deviator);
    QVERIFY(deviator.series[0].markers);  // measured
    QVERIFY(!deviator.series[1].markers); // simulated
    QCOMPARE(deviator.captions.size(), std::size_t(1));
    QVERIFY(deviator.captions[0].contains("RMS 5.0 kPa"));
    // The undrained pore pressure is 2 kPa off at every pair.
    const PlotContent pore = test_plot(*series.undrained, TestChart::second);
    QCOMPARE(pore.captions.size(), std::size_t(1));
    QVERIFY(pore.captions[0].contains("RMS 2.0 kPa"));
    for (int chart = 0; chart < test_chart_count; ++chart)
        QVERIFY(!test_plot(*series.undrained, static_cast<TestChart>(chart)).captions.empty());
}

void Report::workbenchReportButtonWritesTheReport() {
    window_test::ExampleFolder folder;
    const std::string exp = folder.dir / "triax_synthetic.exp.txt";
    QProcess identification;
    identification.start(KORVO_BIN,
                         {"--batch", "--exp", QString::fromStdString(exp), "--fem",
                          QString::fromStdString(folder.fem()), "--ga", QString::fromStdString(folder.ga()),
                          "--seed", "1", "--jobs", "2", "--no-identifiability"});
    QVERIFY(identification.waitForFinished(240000));
    QCOMPARE(identification.exitCode(), 0);

    korvo::KorvoOptions options;
    options.jobs = 2;
    WorkbenchWindow window(options);
    window.set_korvo_program(KORVO_BIN);
    const std::string report = folder.dir / "report.html";
    window.set_file_chooser([&](WorkbenchWindow::Ask what) {
        return what == WorkbenchWindow::Ask::report_file ? QString::fromStdString(report) : QString();
    });
    bool ended = false;
    window.set_identifiability_observer([&ended] { ended = true; });
    QVERIFY(window.open_test(QString::fromStdString(exp), QString::fromStdString(folder.fem()),
                             QString::fromStdString(folder.ga())));
    auto* action = window.findChild<QAction*>("Report");
    QVERIFY(action != nullptr);
    QVERIFY(action->isEnabled());
    action->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(ended, 240000);
    QVERIFY(korvo_test::exists(report));
    const std::string html = korvo_test::read_file(report);
    QCOMPARE(count(html, "<svg"), 4);
    QVERIFY(html.find("triax_synthetic") != std::string::npos);
    QVERIFY(html.find("determined") != std::string::npos);
    QVERIFY(window.log_pane()->toPlainText().contains("Report written"));
    // The run beside it wrote the tables a spreadsheet opens.
    const std::string values = korvo_test::read_file(exp + ".values.csv");
    QCOMPARE(count(values, "\n"), 1 + korvo::material_values);
    QVERIFY(values.find("\nE,Young's modulus,MPa,") != std::string::npos);
    QVERIFY(korvo_test::read_file(exp + ".best.csv").find("measured deviator q [kPa]") != std::string::npos);
}

QTEST_MAIN(Report)
#include "report_test.moc"
