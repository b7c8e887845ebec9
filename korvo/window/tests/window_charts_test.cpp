// The four charts: scales, the pixel of a value, pens and drawing order, and
// the PNG sheet of the batch mode.
#include "chart_pictures.h"
#include "charts.h"
#include "test_files.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

using namespace korvo::window;
using korvo::KorvoState;

namespace {

// Measured rows: strain column 5 and deviator column 15 (chart 1), mean and
// half deviator 10/11 (chart 2), ratios 13/14 (chart 3), pore pressure 3
// (chart 4). The maxima are those the experimental file reader derives.
void set_measured_row(KorvoState& s, int row, double e1, double deviator, double u) {
    auto& d = s.Data[static_cast<std::size_t>(row)];
    // The confining stress is fixed at 100, and the other stresses follow from it. A deviator of
    // 40 with a pore pressure of 4 gives s1 = 140, mean 120, half deviator 20, effective mean 116,
    // total ratio 1.4 and effective ratio 136 / 96, about 1.417.
    const double s3 = 100.0, s1 = s3 + deviator;
    d[3] = u;
    d[5] = e1;
    d[10] = (s1 + s3) / 2;
    d[11] = deviator / 2;
    d[12] = (s1 + s3) / 2 - u;
    d[13] = s1 / s3;
    d[14] = (s1 - u) / (s3 - u);
    d[15] = deviator;
    s.maxData = std::max(s.maxData, row);
    // Each pair holds an index into max and the column that feeds it. Index 7 takes both ratio
    // columns, so the total and the effective curve share one scale. A maximum only grows as rows
    // are added.
    const std::pair<int, int> maxima[] = {{1, 5}, {5, 15}, {2, 10}, {6, 11}, {7, 13}, {7, 14}, {8, 3}};
    for (const auto& m : maxima)
        s.max[static_cast<std::size_t>(m.first)] =
            std::max(s.max[static_cast<std::size_t>(m.first)], d[static_cast<std::size_t>(m.second)]);
}

// Holds the same quantities as the measured row but in the columns of Results. The maxima are left
// alone, so adding simulated rows does not change the values from which the tests expect the
// scale.
void set_simulated_row(KorvoState& s, int row, double e1, double deviator, double u) {
    auto& r = s.Results[static_cast<std::size_t>(row)];
    const double s3 = 100.0, s1 = s3 + deviator;
    r[6] = u;
    r[7] = e1;
    r[8] = deviator;
    r[9] = s1 / s3;
    r[10] = (s1 - u) / (s3 - u);
    r[11] = (s1 + s3) / 2;
    r[12] = deviator / 2;
    r[13] = (s1 + s3 - 2 * u) / 2;
    s.maxResults = std::max(s.maxResults, row);
}

// Compares colours exactly, which works only for curves drawn without blending. The sheet test
// below needs a tolerance instead.
int count_colour(const QImage& image, const QColor& colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour) ++n;
    return n;
}

// Pixels inside the frame that are not white.
int inked_inside(const QImage& image) {
    int n = 0;
    for (int y = 1; y < image.height() - 1; ++y)
        for (int x = 1; x < image.width() - 1; ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white)) ++n;
    return n;
}

// Two rows with equal deviator give a level line from strain 0 to 10. This makes the expected
// pixels easy to work out: max[1] is 10 and max[5] is 40.
std::unique_ptr<KorvoState> two_row_test() {
    auto s = std::make_unique<KorvoState>();
    set_measured_row(*s, 1, 0.0, 40.0, 4.0);
    set_measured_row(*s, 2, 10.0, 40.0, 4.0);
    return s;
}

} // namespace

// Every test builds its own state and images, so none depends on the order in which Qt Test calls
// the slots. The slot ending in _data is not a test; it supplies the rows for the slot of the same
// name.
class WindowCharts : public QObject {
    Q_OBJECT

  private slots:
    void largestStrainLandsAt95PercentOfTheWidth();
    void measuredCurvesAreBlackAndBlueSimulatedRedAndGreen();
    void redrawingTheMeasurementClearsTheLastSimulation();
    void degenerateDataDrawNothingVisible_data();
    void degenerateDataDrawNothingVisible();
    void sheetForThePlotOptionHoldsEveryCurve();
    void unwritableSheetIsReportedWithTheReason();
};

void WindowCharts::largestStrainLandsAt95PercentOfTheWidth() {
    // max[1] = 10 on a 185 pixel wide chart: 17.575 pixels per percent, so a
    // strain of 10 lands at column 176; the constant deviator at 75 % of the
    // height, row 105 - 79 = 26.
    auto s = two_row_test();
    const ChartScale scale = chart_scale(*s, 0, chart_width, chart_height);
    QVERIFY(scale.valid);
    QCOMPARE(scale.horizontal, 17.575);
    // That is 1.96875 pixels per unit, so the deviator of 40 rises 78.75 pixels, rounded to 79. In
    // the same way strain 10 gives 175.75, rounded to column 176.
    QCOMPARE(scale.vertical, 105 * 0.75 / 40.0);

    ChartImages charts;
    charts.draw_experimental(*s);
    const QImage& image = charts.image(0);
    QCOMPARE(image.size(), QSize(185, 105));
    QCOMPARE(image.pixelColor(176, 26), QColor(Qt::black));
    // The line must end exactly at column 176. The checks at rows 25 and 27 below show that it is
    // also just one pixel thick.
    QCOMPARE(image.pixelColor(177, 26), QColor(Qt::white));
    QCOMPARE(image.pixelColor(100, 26), QColor(Qt::black));
    QCOMPARE(image.pixelColor(100, 25), QColor(Qt::white));
    QCOMPARE(image.pixelColor(100, 27), QColor(Qt::white));
}

void WindowCharts::measuredCurvesAreBlackAndBlueSimulatedRedAndGreen() {
    auto s = two_row_test();
    set_simulated_row(*s, 1, 0.0, 20.0, 2.0);
    // On the first chart strain 8 gives 140.6 pixels and a deviator of 30 gives 59.06. The last
    // check of this test therefore expects red at column 141, row 46.
    set_simulated_row(*s, 2, 8.0, 30.0, 3.0);
    ChartImages charts;
    charts.draw_experimental(*s);
    charts.draw_simulated(*s);
    const QColor black = measured_total_colour(), blue = measured_effective_colour();
    const QColor red = simulated_total_colour(), green = simulated_effective_colour();
    QCOMPARE(green, QColor(0, 128, 0));
    // Charts 2 and 3 carry effective curves; charts 1 and 4 only total ones.
    const bool has_effective[chart_count] = {false, true, true, false};
    for (int i = 0; i < chart_count; ++i) {
        const QImage& image = charts.image(i);
        QVERIFY2(count_colour(image, black) > 0, qPrintable(QString("chart %1").arg(i + 1)));
        QVERIFY2(count_colour(image, red) > 0, qPrintable(QString("chart %1").arg(i + 1)));
        // Comparing the two truth values tests both directions: a missing effective curve on
        // charts 2 and 3 fails, and so does a stray one on charts 1 and 4.
        QCOMPARE(count_colour(image, blue) > 0, has_effective[i]);
        QCOMPARE(count_colour(image, green) > 0, has_effective[i]);
    }
    // The simulated deviator at strain 8 and 30: column 141, row 105 - 59.
    QCOMPARE(charts.image(0).pixelColor(141, 105 - 59), red);
}

void WindowCharts::redrawingTheMeasurementClearsTheLastSimulation() {
    auto s = two_row_test();
    set_simulated_row(*s, 1, 0.0, 20.0, 2.0);
    set_simulated_row(*s, 2, 8.0, 30.0, 3.0);
    ChartImages charts;
    charts.draw_experimental(*s);
    // This must be a copy and not a reference. A reference would follow the later drawing, and the
    // image would then be compared with itself.
    const QImage measured_only = charts.image(1);
    charts.draw_simulated(*s);
    QVERIFY(charts.image(1) != measured_only);
    charts.draw_experimental(*s);
    QCOMPARE(charts.image(1), measured_only);
}

void WindowCharts::degenerateDataDrawNothingVisible_data() {
    // QFETCH finds the columns by these names and types, so both slots have to be changed
    // together. The chart counts from 0: index 3 is the fourth chart.
    QTest::addColumn<int>("chart");
    QTest::addColumn<int>("variant");
    // One row: a single move without a line.
    QTest::newRow("one measured row") << 0 << 0;
    // No positive pore pressure: the pore-pressure chart has no scale.
    QTest::newRow("pore pressure never positive") << 3 << 1;
    // Negative strains and stresses lie left of and below the chart.
    QTest::newRow("negative values") << 0 << 2;
    // Values beyond the pixel range and values that are not numbers.
    QTest::newRow("huge and non-finite simulated values") << 0 << 3;
}

void WindowCharts::degenerateDataDrawNothingVisible() {
    QFETCH(int, chart);
    QFETCH(int, variant);
    auto s = std::make_unique<KorvoState>();
    // Only variant 1 makes the pore pressure negative. Its second row raises strain and deviator
    // but still leaves no positive value for the pore-pressure maximum.
    set_measured_row(*s, 1, 2.0, 40.0, variant == 1 ? -5.0 : 4.0);
    if (variant == 1) set_measured_row(*s, 2, 4.0, 50.0, -1.0);
    // The two measured rows give the chart a valid scale. The simulated curve is thus missing
    // because its points lie outside, not because nothing can be scaled.
    if (variant == 2) {
        set_measured_row(*s, 2, 4.0, 50.0, 4.0);
        set_simulated_row(*s, 1, -1.0, -10.0, 1.0);
        set_simulated_row(*s, 2, -3.0, -20.0, 1.0);
    }
    // Each row tests another way to leave the pixel range: 1e300 and 1e12 are finite but far too
    // large for an int once scaled, while infinity and NaN have no pixel at all.
    if (variant == 3) {
        const double inf = std::numeric_limits<double>::infinity();
        set_simulated_row(*s, 1, 1e300, -1e300, 1.0);
        set_simulated_row(*s, 2, inf, -inf, 1.0);
        set_simulated_row(*s, 3, std::nan(""), 1.0, 1.0);
        set_simulated_row(*s, 4, 1e12, 1e12, 1.0);
    }
    ChartImages charts;
    charts.draw_experimental(*s);
    // Counted before the simulation is drawn, so that the check for an empty chart concerns the
    // measured curve alone.
    const int measured_ink = inked_inside(charts.image(chart));
    charts.draw_simulated(*s);
    // Variant 2 has two ordinary measured rows and so shows a line. For variant 3 only the
    // simulated colour is checked.
    if (variant == 0 || variant == 1) QCOMPARE(measured_ink, 0);
    QCOMPARE(count_colour(charts.image(chart), simulated_total_colour()), 0);
    // The frame stays.
    QCOMPARE(charts.image(chart).pixelColor(0, 0), QColor(Qt::black));
}

void WindowCharts::sheetForThePlotOptionHoldsEveryCurve() {
    auto s = two_row_test();
    set_simulated_row(*s, 1, 0.0, 20.0, 2.0);
    set_simulated_row(*s, 2, 8.0, 30.0, 3.0);
    korvo_test::TempDir dir;
    std::string error;
    const std::string path = dir / "charts.png";
    QVERIFY2(write_chart_picture(*s, path, error), error.c_str());
    QImage sheet;
    QVERIFY(sheet.load(QString::fromStdString(path), "png"));
    QVERIFY(sheet.width() >= 800 && sheet.height() >= 600);
    // Curves are drawn with anti-aliasing; count pixels near each pen colour.
    auto near = [&sheet](const QColor& colour) {
        int n = 0;
        for (int y = 0; y < sheet.height(); ++y)
            for (int x = 0; x < sheet.width(); ++x) {
                const QColor c = sheet.pixelColor(x, y);
                if (std::abs(c.red() - colour.red()) < 24 && std::abs(c.green() - colour.green()) < 24 &&
                    std::abs(c.blue() - colour.blue()) < 24)
                    ++n;
            }
        return n;
    };
    // Simulated curves are lines; the two measured rows are rings.
    for (const QColor& colour : {simulated_total_colour(), simulated_effective_colour()})
        QVERIFY2(near(colour) > 200, qPrintable(colour.name()));
    QVERIFY(near(measured_effective_colour()) > 10);

    // The same sheet as vector drawings, the kind told by the suffix; any
    // other suffix is refused and no file is made.
    QVERIFY2(write_chart_picture(*s, dir / "charts.svg", error), error.c_str());
    const std::string svg = korvo_test::read_file(dir / "charts.svg");
    QVERIFY(svg.find("<svg") != std::string::npos);
    QVERIFY(svg.find("Deviator") != std::string::npos);
    QVERIFY(svg.find("\x89PNG") == std::string::npos);
    QVERIFY2(write_chart_picture(*s, dir / "charts.pdf", error), error.c_str());
    QCOMPARE(korvo_test::read_file(dir / "charts.pdf").substr(0, 5), std::string("%PDF-"));
    QVERIFY(!write_chart_picture(*s, dir / "charts.jpg", error));
    QVERIFY(error.find("charts.jpg") != std::string::npos);
    QVERIFY(!korvo_test::exists(dir / "charts.jpg"));
}

void WindowCharts::unwritableSheetIsReportedWithTheReason() {
    auto s = two_row_test();
    std::string error;
    QVERIFY(!write_chart_picture(*s, "/nonexistent-folder/charts.png", error));
    QVERIFY(!error.empty());
}

// Supplies main(), which creates the application object and runs the slots. The include after it
// is needed because a class with Q_OBJECT defined in a source file must have its generated code
// compiled along with it.
QTEST_MAIN(WindowCharts)
#include "window_charts_test.moc"
