// The workbench: its charts against closed forms of the stress invariants and
// of the Mohr-Coulomb envelope, and a short identification driven through
// it from a laboratory table: import, working folder, run, The Best.
#include "chart_pictures.h"
#include "ended_steps.h"
#include "engine_files.h"
#include "identifiability_run.h"
#include "import_table.h"
#include "new_test.h"
#include "parameter_bars.h"
#include "parameter_names.h"
#include "test_files.h"
#include "workbench_window.h"

#include <QAction>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTableWidget>
#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/wait.h>

using namespace korvo::window;

namespace {

// A measured test of rows (e1 [%], s1, s3, u, ev) in kPa, compression positive.
struct Row {
    double e1, s1, s3, u, ev;
};

std::unique_ptr<korvo::KorvoState> measured(const std::vector<Row>& rows) {
    auto s = std::make_unique<korvo::KorvoState>();
    s->names.FullProbName = "/data/T1.exp.txt";
    s->names.ProbName = "T1.exp";
    int n = 0;
    for (const Row& r : rows) {
        auto& d = s->Data[static_cast<std::size_t>(++n)];
        d[3] = r.u;
        d[4] = r.ev;
        d[5] = r.e1;
        d[10] = (r.s1 + r.s3) / 2.0;
        d[11] = (r.s1 - r.s3) / 2.0;
        d[12] = (r.s1 + r.s3) / 2.0 - r.u;
        d[13] = r.s1 / r.s3;
        d[14] = (r.s1 - r.u) / (r.s3 - r.u);
        d[15] = r.s1 - r.s3;
    }
    s->maxData = n;
    return s;
}

void add_simulated(korvo::KorvoState& s, const std::vector<Row>& rows) {
    int n = 0;
    for (const Row& r : rows) {
        auto& d = s.Results[static_cast<std::size_t>(++n)];
        d[6] = r.u;
        d[7] = r.e1;
        d[8] = r.s1 - r.s3;
        d[9] = r.s1 / r.s3;
        d[10] = (r.s1 - r.u) / (r.s3 - r.u);
        d[11] = (r.s1 + r.s3) / 2.0;
        d[12] = (r.s1 - r.s3) / 2.0;
        d[13] = (r.s1 + r.s3 - 2.0 * r.u) / 2.0;
    }
    s.maxResults = n;
}

void set_line(const std::string& path, const std::string& key, int value) {
    std::string text = korvo_test::read_file(path);
    // The label field keeps its width: only the number after it changes.
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        if (at != 0 && text[at - 1] != '\n') continue;
        std::size_t from = at + key.size();
        if (from >= text.size() || (text[from] != ' ' && text[from] != '\t')) continue;
        while (from < text.size() && (text[from] == ' ' || text[from] == '\t')) ++from;
        std::size_t to = from;
        while (to < text.size() && text[to] >= '0' && text[to] <= '9') ++to;
        if (to == from) continue;
        text.replace(from, to - from, std::to_string(value));
        break;
    }
    korvo_test::write_file(path, text);
}

double y_min(const PlotContent& plot) {
    double low = 0.0;
    for (const PlotSeries& s : plot.series)
        for (const QPointF& p : s.points) low = std::min(low, p.y());
    return low;
}

} // namespace

class Workbench : public QObject {
    Q_OBJECT

  private slots:
    void mohrCoulombLineMatchesPrincipalStressesAtFailure_data();
    void mohrCoulombLineMatchesPrincipalStressesAtFailure();
    void chartsShowTheQuantitiesOfTheTest_data();
    void chartsShowTheQuantitiesOfTheTest();
    void axisRangeTakesInNegativeValues();
    void envelopeHoldsPeakAndEndOfEachTest();
    void boundsAreMarked();
    void parameterTableShowsTheLawsTheGaFileHolds();
    void workbenchImportNewTestRunBest();
    void workbenchStopThenContinueEndsTheIdentification();
    void workbenchStopInThePolishIsTakenUpByContinue();
    void workbenchAndBatchRunOneAtATimeInAFolder();
};

void Workbench::mohrCoulombLineMatchesPrincipalStressesAtFailure_data() {
    QTest::addColumn<double>("phi");
    QTest::addColumn<double>("c");
    QTest::newRow("sand") << 36.0 << 0.0;
    QTest::newRow("cohesive") << 30.0 << 10.0;
    QTest::newRow("clay") << 22.0 << 25.0;
}

void Workbench::mohrCoulombLineMatchesPrincipalStressesAtFailure() {
    QFETCH(double, phi);
    QFETCH(double, c);
    // At failure in compression: s1' = s3' Np + 2 c sqrt(Np), Np = tan^2(45 + phi/2).
    const double t = std::tan((45.0 + phi / 2.0) * M_PI / 180.0);
    const CambridgeLine line = mohr_coulomb_line(phi, c);
    for (double s3 : {50.0, 100.0, 400.0}) {
        const double s1 = s3 * t * t + 2.0 * c * t;
        const double p = (s1 + 2.0 * s3) / 3.0;
        const double q = s1 - s3;
        QVERIFY2(std::fabs(line.slope * p + line.intercept - q) < 1e-9 * q, qPrintable(QString::number(s3)));
    }
}

void Workbench::chartsShowTheQuantitiesOfTheTest_data() {
    QTest::addColumn<bool>("drained");
    QTest::newRow("drained") << true;
    QTest::newRow("undrained dense") << false;
}

void Workbench::chartsShowTheQuantitiesOfTheTest() {
    QFETCH(bool, drained);
    // Undrained dense sand: the pore pressure turns negative.
    const std::vector<Row> rows =
        drained ? std::vector<Row>{{0, 100, 100, 0, 0}, {1, 250, 100, 0, 0.4}, {5, 330, 100, 0, -1.2}}
                : std::vector<Row>{{0, 100, 100, 0, 0}, {1, 220, 100, 30, 0}, {5, 700, 100, -232, 0}};
    auto s = measured(rows);
    add_simulated(*s, {{0, 100, 100, 0, 0}, {2, 260, 100, drained ? 0.0 : -20.0, 0}});

    const PlotContent deviator = test_plot(*s, TestChart::deviator);
    QCOMPARE(deviator.series.size(), std::size_t(2));
    QCOMPARE(static_cast<int>(deviator.series[0].points.size()), s->maxData);
    QCOMPARE(static_cast<int>(deviator.series[1].points.size()), s->maxResults);
    QCOMPARE(deviator.series[0].points[1].y(), rows[1].s1 - rows[1].s3);
    QVERIFY(deviator.y_label.contains("kPa"));

    const PlotContent second = test_plot(*s, TestChart::second);
    // Without a measured volumetric strain the drained chart says so.
    {
        auto without = measured({{0, 100, 100, 0, 0}, {1, 250, 100, 0, 0}});
        const PlotContent empty = test_plot(*without, TestChart::second);
        QCOMPARE(empty.series[0].points.empty(), drained_test(*without));
        QVERIFY(empty.note.contains("no volumetric strain"));
    }
    QVERIFY(second.title.startsWith(drained ? "Volumetric strain" : "Pore pressure"));
    QCOMPARE(second.series[0].points[2].y(), drained ? -1.2 : -232.0);
    if (!drained) QCOMPARE(y_min(second), -232.0);

    // Cambridge p' = (s1' + 2 s3') / 3, q = s1 - s3 at the last measured row.
    const PlotContent path = test_plot(*s, TestChart::stress_path);
    const Row& last = rows.back();
    const double p = (last.s1 + 2.0 * last.s3) / 3.0 - last.u;
    bool found = false;
    for (const PlotSeries& series : path.series)
        if (series.colour == QColor(0, 0, 255))
            found = std::fabs(series.points.back().x() - p) < 1e-9 &&
                    series.points.back().y() == last.s1 - last.s3;
    QVERIFY(found);
    QVERIFY(path.x_label.contains("kPa"));
    QVERIFY(test_title(*s).contains("T1"));
    QVERIFY(test_title(*s).contains("100 kPa"));
    QCOMPARE(drained_test(*s), drained);
}

void Workbench::axisRangeTakesInNegativeValues() {
    struct Case {
        double min, max;
    };
    for (const Case c : {Case{-232.0, 120.0}, Case{0.0, 0.0}, Case{3.0, 17.0}, Case{-0.4, -0.1}}) {
        const AxisRange r = axis_range(c.min, c.max);
        QVERIFY(r.low <= std::min(0.0, c.min));
        QVERIFY(r.high >= std::max(0.0, c.max));
        QVERIFY(r.high > r.low);
        // Whole tick steps and not far wider than needed.
        QVERIFY(std::fabs(std::round(r.low / r.step) * r.step - r.low) < 1e-9 * (1.0 + std::fabs(r.low)));
        QVERIFY(r.high - r.low <= std::max(1.0, c.max - std::min(0.0, c.min)) * 2.5 + r.step);
    }
}

void Workbench::envelopeHoldsPeakAndEndOfEachTest() {
    auto a = measured({{0, 50, 50, 0, 0}, {2, 200, 50, 0, 0}, {10, 150, 50, 0, 0}});
    auto b = measured({{0, 100, 100, 0, 0}, {3, 420, 100, 0, 0}, {10, 330, 100, 0, 0}});
    std::array<double, korvo::material_values> parameters{};
    parameters[8] = 36.0;  // phip
    parameters[11] = 5.0;  // cp
    parameters[13] = 30.0; // phir
    parameters[15] = 0.0;  // cr
    const PlotContent plot = envelope_plot({a.get(), b.get()}, parameters.data());
    QCOMPARE(plot.series.size(), std::size_t(4)); // peak, end, two lines
    QCOMPARE(plot.series[0].points.size(), std::size_t(2));
    QCOMPARE(plot.series[0].points[1], QPointF(100.0 + 320.0 / 3.0, 320.0));
    QCOMPARE(plot.series[1].points[0], QPointF(50.0 + 100.0 / 3.0, 100.0));
    QVERIFY(plot.series[0].labels.at(1).contains("100"));
    const CambridgeLine peak = mohr_coulomb_line(36.0, 5.0);
    QCOMPARE(plot.series[2].points[0].y(), peak.intercept);

    korvo_test::TempDir dir;
    std::string error;
    QVERIFY2(write_envelope_picture({a.get(), b.get()}, parameters.data(), dir / "envelope.png", error),
             error.c_str());
    QImage image;
    QVERIFY(image.load(QString::fromStdString(dir / "envelope.png")));
    QVERIFY(!write_envelope_picture({a.get()}, nullptr, "/nonexistent-folder/e.png", error));
    QVERIFY(error.find("/nonexistent-folder/e.png") != std::string::npos);
}

void Workbench::boundsAreMarked() {
    struct Case {
        double min, max, value;
        const char* note;
    };
    for (const Case c : {Case{20, 80, 20.0, "at a bound"}, Case{20, 80, 79.9, "at a bound"},
                         Case{20, 80, 50, ""}, Case{2, 2, 2, "held"}, Case{20, 80, 20.5, ""}})
        QCOMPARE(QString(bound_note(c.min, c.max, c.value)), QString(c.note));
}

// The 18 rows always; the optional laws' rows as far as the GA file holds
// them, each with its range and value.
void Workbench::parameterTableShowsTheLawsTheGaFileHolds() {
    QWidget parent;
    QTableWidget* table = make_parameter_table(&parent);
    QCOMPARE(table->rowCount(), korvo::max_parameters);
    std::array<double, korvo::max_parameters> values{};
    for (int variables : {18, 20, 27}) {
        std::vector<std::pair<double, double>> ranges(static_cast<std::size_t>(variables), {0.0, 1.0});
        values[18] = 0.625; // m
        fill_parameter_table(table, ranges, values, true);
        for (int row = 0; row < korvo::max_parameters; ++row)
            QCOMPARE(table->isRowHidden(row), row >= variables);
        QCOMPARE(table->item(18, 0)->text(), QString("m"));
        if (variables > 18) QCOMPARE(table->item(18, 2)->text(), QString("0.625"));
    }
}

// From a laboratory table to identified parameters, through the workbench.
void Workbench::workbenchImportNewTestRunBest() {
    namespace fs = std::filesystem;
    korvo_test::TempDir dir;
    korvo::KorvoOptions options;
    options.engine_seed = 5;
    options.jobs = 2;
    options.serve = true; // as korvo starts the workbench
    options.program_dir = fs::path(DORN_BIN).parent_path().string();
    WorkbenchWindow window(options);
    window.set_question_answerer([](const QString&) { return true; });
    window.show();

    korvo::ImportRequest import;
    import.table_path = std::string(EXAMPLES_ROOT) + "/import/lab_drained_synthetic.txt";
    import.out_path = dir / "sand.exp.txt";
    import.height_mm = 100.0;
    import.radius_mm = 25.0;
    import.back_pressure = korvo::ImportRequest::BackPressure::first;
    QString mapping;
    QVERIFY(window.import_table(import, mapping));
    QVERIFY(mapping.contains("Deviator stress"));
    QVERIFY(window.log_pane()->toPlainText().contains("Deviator stress"));

    korvo::NewTestRequest folder;
    folder.dir = dir / "work";
    folder.measured_path = import.out_path;
    folder.steps = 40;
    // The folder is made and opened in one go; for a tiny search its GA
    // file is cut down and the folder opened again.
    QVERIFY2(window.make_test_folder(folder), qPrintable(window.log_pane()->toPlainText()));
    QVERIFY(korvo_test::exists(dir / "work/FEM/sand.INP"));
    // A drained table with a volume change: scored with it, as the printed
    // batch command is.
    QVERIFY(window.findChild<QCheckBox*>("Volumetric")->isChecked());
    QVERIFY(!window.findChild<QCheckBox*>("Effective")->isChecked());
    QVERIFY(window.logic().state().VolumetricAnalysis);
    set_line(dir / "work/GA/sand.GA", "PopSize", 4);
    set_line(dir / "work/GA/sand.GA", "GenMax", 2);
    // One search, shown as it goes, instead of the folder's six starts.
    QVERIFY(korvo_test::read_file(dir / "work/sand.identify.txt").find("starts 6") != std::string::npos);
    set_line(dir / "work/sand.identify.txt", "starts", 1);
    QVERIFY2(window.open_folder(QString::fromStdString(dir / "work")),
             qPrintable(window.log_pane()->toPlainText().right(900)));
    const korvo::KorvoState& s = window.logic().state();
    QCOMPARE(s.GACounterMax, 2);

    // The toolbar's actions: Start, and The Best once the run has ended.
    auto* start = window.findChild<QAction*>("Start");
    auto* stop = window.findChild<QAction*>("Stop");
    auto* the_best = window.findChild<QAction*>("TheBest");
    QVERIFY(start != nullptr && stop != nullptr && the_best != nullptr);
    QVERIFY(start->isEnabled() && !stop->isEnabled());
    bool done = false;
    window.set_done_observer([&done] { done = true; });
    start->trigger();
    // While it runs, only Stop is offered.
    QVERIFY(window.running());
    QVERIFY(!start->isEnabled() && stop->isEnabled() && !the_best->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(done, 180000);
    QVERIFY(start->isEnabled() && !stop->isEnabled() && the_best->isEnabled());
    QVERIFY2(!window.logic().nothing_scored(), qPrintable(window.log_pane()->toPlainText()));

    // The table shows the identification's answer, the best file's last
    // record (the polished candidate when the polish improved on the
    // search), as the batch prints it.
    const korvo::BestRecord best = korvo::read_best_file(s.names.BestName);
    QTableWidget* table = window.parameter_table();
    for (int i = 0; i < korvo::material_values; ++i) {
        char printed[32];
        std::snprintf(printed, sizeof printed, "%.3f", best.parameters[static_cast<std::size_t>(i)]);
        QCOMPARE(table->item(i, column_value)->text(), QString(printed));
    }
    QCOMPARE(window.shown_objective(), best.objective);
    QCOMPARE(window.objective_history().size(), std::size_t(2));
    QVERIFY(window.objective_history().back().y() <= best.objective);
    // Start ran the steps of the printed command after the search: the
    // identifiability analysis around that answer, its table shown.
    QVERIFY(korvo_test::exists(dir / "work/sand.exp.txt.identifiability.txt"));
    QVERIFY2(window.identifiability_pane()->toPlainText().contains("verdict"),
             qPrintable(window.log_pane()->toPlainText().right(900)));

    // The charts hold the measured rows and the last simulated rows.
    QCOMPARE(window.test_count(), std::size_t(1));
    const PlotContent& deviator = window.test_charts(0)[0]->content();
    QCOMPARE(static_cast<int>(deviator.series[0].points.size()), s.maxData);
    QCOMPARE(static_cast<int>(deviator.series[1].points.size()), s.maxResults);
    QVERIFY(s.maxResults > 0);
    QVERIFY(window.test_charts(0)[1]->content().title.startsWith("Volumetric strain"));

    // The Best runs the best record again and writes its best-fit table.
    the_best->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!window.running(), 60000);
    QVERIFY(korvo_test::exists(s.names.BestFitName));
    QCOMPARE(static_cast<int>(window.test_charts(0)[0]->content().series[1].points.size()), s.maxResults);
    for (int i = 0; i < korvo::material_values; ++i)
        QCOMPARE(s.FEMActiveData[static_cast<std::size_t>(i + 2)],
                 best.parameters[static_cast<std::size_t>(i)]);

    QVERIFY(window.save_charts(QString::fromStdString(dir.path())));
    QVERIFY(korvo_test::exists(dir / "sand.png"));
    QVERIFY(korvo_test::exists(dir / "envelope.png"));
    QVERIFY(korvo_test::exists(dir / "objective.png"));

    // The identifiability analysis runs in the window's process, around the
    // best record; its table names every free parameter of the GA file.
    bool analysed = false;
    window.set_identifiability_observer([&analysed] { analysed = true; });
    window.run_identifiability();
    QTRY_VERIFY_WITH_TIMEOUT(analysed, 120000);
    const QString table_text = window.identifiability_pane()->toPlainText();
    QVERIFY2(table_text.contains("verdict"), qPrintable(window.log_pane()->toPlainText().right(900)));
    const auto ranges = korvo::read_search_ranges(dir / "work/GA/sand.GA");
    for (int i = 0; i < korvo::material_values; ++i) {
        const bool free =
            ranges[static_cast<std::size_t>(i)].second > ranges[static_cast<std::size_t>(i)].first;
        const QRegularExpression row(QString("\\n\\s*%1\\s").arg(korvo::parameter_short_names[i]));
        QCOMPARE(row.match("\n" + table_text).hasMatch(), free);
    }
}

// Stop in the middle of a generation ends the solver runs and removes the job
// folders; Continue evaluates the engine's last list again and goes on to the
// end, as a stopped batch run continued with --continue.
void Workbench::workbenchStopThenContinueEndsTheIdentification() {
    namespace fs = std::filesystem;
    korvo_test::TempDir dir;
    fs::copy(EXAMPLE_DIR, dir.path(), fs::copy_options::recursive);
    fs::copy_file(DORN_BIN, dir / "GA/dorn", fs::copy_options::overwrite_existing);
    // Each solver run starts after a pause, so that a generation's runs are
    // surely under way when Stop is pressed.
    korvo_test::write_file(dir / "FEM/kestrin",
                           std::string("#!/bin/sh\nsleep 0.2\nexec ") + KESTRIN_BIN + " \"$@\"\n");
    fs::permissions(dir / "FEM/kestrin", fs::perms::owner_all);
    set_line(dir / "GA/triax.GA", "PopSize", 6);
    set_line(dir / "GA/triax.GA", "GenMax", 3);

    korvo::KorvoOptions options;
    options.engine_seed = 3;
    options.jobs = 2;
    options.serve = false; // a process per run, each delayed by the wrapper above
    WorkbenchWindow window(options);
    window.show();
    QVERIFY(window.open_folder(QString::fromStdString(dir.path())));
    const korvo::KorvoState& s = window.logic().state();
    bool done = false;
    window.set_done_observer([&done] { done = true; });
    window.start();
    // Solver runs of the second generation under way.
    QTRY_VERIFY_WITH_TIMEOUT(s.GACounter == 2 && s.timer.handler == korvo::TimerHandler::WaitFEMDone &&
                                 !window.logic().running_children().empty(),
                             60000);
    window.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!window.running(), 30000);
    QVERIFY(!done);
    QVERIFY(!fs::exists(dir / "FEM/.jobs"));
    QVERIFY(window.log_pane()->toPlainText().contains("Stopped"));
    // The curve so far is kept across the stop.
    QVERIFY(!window.objective_history().empty());
    QCOMPARE(window.objective_history().front().x(), 1.0);

    window.continue_run();
    QTRY_VERIFY_WITH_TIMEOUT(done, 120000);
    QVERIFY(!window.logic().nothing_scored());
    const korvo::BestRecord best = korvo::read_best_file(window.logic().state().names.BestName);
    QCOMPARE(window.shown_objective(), best.objective);
    QCOMPARE(window.objective_history().back().x(), 3.0);
}

// Start goes on after the search with the steps of the batch command; a stop
// in the polish ends its solver runs and records nothing as ended, and
// Continue takes the polish up and ends with the identifiability table, as
// --continue does after a stopped batch run.
void Workbench::workbenchStopInThePolishIsTakenUpByContinue() {
    namespace fs = std::filesystem;
    korvo_test::TempDir dir;
    fs::copy(EXAMPLE_DIR, dir.path(), fs::copy_options::recursive);
    fs::copy_file(DORN_BIN, dir / "GA/dorn", fs::copy_options::overwrite_existing);
    // Each solver run starts after a pause, so that the polish is surely
    // under way when Stop is pressed.
    korvo_test::write_file(dir / "FEM/kestrin",
                           std::string("#!/bin/sh\nsleep 0.1\nexec ") + KESTRIN_BIN + " \"$@\"\n");
    fs::permissions(dir / "FEM/kestrin", fs::perms::owner_all);
    set_line(dir / "GA/triax.GA", "PopSize", 4);
    set_line(dir / "GA/triax.GA", "GenMax", 1);

    korvo::KorvoOptions options;
    options.engine_seed = 3;
    options.jobs = 2;
    options.serve = false;
    WorkbenchWindow window(options);
    window.show();
    QVERIFY(window.open_folder(QString::fromStdString(dir.path())));
    const std::string ga = window.logic().state().names.FullGAname;
    bool done = false;
    window.set_done_observer([&done] { done = true; });
    window.start();
    QTRY_VERIFY_WITH_TIMEOUT(window.log_pane()->toPlainText().contains("The search has ended"), 60000);
    QVERIFY(window.running());
    window.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!window.running(), 30000);
    QVERIFY(done); // the identification's end, stopped
    QVERIFY2(window.log_pane()->toPlainText().contains("ended with exit code 143"),
             qPrintable(window.log_pane()->toPlainText().right(600)));
    QVERIFY(!korvo::step_ended(ga, korvo::EndedStep::search_and_polish));
    QVERIFY(!fs::exists(dir / "FEM/.jobs"));

    done = false;
    window.continue_run();
    QTRY_VERIFY_WITH_TIMEOUT(done, 180000);
    QVERIFY(korvo::step_ended(ga, korvo::EndedStep::search_and_polish));
    QVERIFY(korvo::step_ended(ga, korvo::EndedStep::identifiability));
    QVERIFY(window.identifiability_pane()->toPlainText().contains("verdict"));
    const korvo::BestRecord best = korvo::read_best_file(window.logic().state().names.BestName);
    QCOMPARE(window.shown_objective(), best.objective);
}

// One run per working folder: the workbench does not start beside another
// run that holds the folder's lock, and while it runs, a batch run of the
// same folder is refused before it reads or writes anything there.
void Workbench::workbenchAndBatchRunOneAtATimeInAFolder() {
    namespace fs = std::filesystem;
    korvo_test::TempDir dir;
    fs::copy(EXAMPLE_DIR, dir.path(), fs::copy_options::recursive);
    fs::copy_file(DORN_BIN, dir / "GA/dorn", fs::copy_options::overwrite_existing);
    korvo_test::write_file(dir / "FEM/kestrin",
                           std::string("#!/bin/sh\nsleep 0.3\nexec ") + KESTRIN_BIN + " \"$@\"\n");
    fs::permissions(dir / "FEM/kestrin", fs::perms::owner_all);
    set_line(dir / "GA/triax.GA", "GenMax", 3);
    korvo::KorvoOptions options;
    options.engine_seed = 3;
    options.jobs = 1;
    options.serve = false;
    WorkbenchWindow window(options);
    window.show();
    QVERIFY(window.open_folder(QString::fromStdString(dir.path())));
    {
        korvo::FolderLock other; // another run working in the folder
        std::string error;
        QVERIFY(other.take(dir.path(), error));
        window.start();
        QVERIFY(!window.running());
        QVERIFY(window.log_pane()->toPlainText().contains("another korvo run"));
        QVERIFY(!fs::exists(dir / "GA/triax.DORN"));
    }
    window.start();
    QVERIFY(window.running());
    const std::string batch = std::string(KORVO_BIN) + " --batch --exp " + (dir / "triax_synthetic.exp.txt") +
                              " --fem " + (dir / "FEM/triax.INP") + " --ga " + (dir / "GA/triax.GA") +
                              " --continue >" + (dir / "batch.out") + " 2>&1";
    const int status = std::system(batch.c_str());
    QCOMPARE(WEXITSTATUS(status), 1);
    QVERIFY(korvo_test::read_file(dir / "batch.out").find("another korvo run") != std::string::npos);
    window.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!window.running(), 30000);
}

QTEST_MAIN(Workbench)
#include "workbench_test.moc"
