// A short identification on the bundled example, driven by the window's
// timer: the indicators and the Start caption follow the loop, presses that
// would start a second child are ignored with a note in the status line, and
// the loop ends with "Done!".
#include "warning_window.h"
#include "window_test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

#include <QProcessEnvironment>

#include <filesystem>
#include <fstream>

using namespace window_test;

namespace {

int line_count(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        if (!line.empty()) ++n;
    return n;
}

// One observation of the window after a refresh.
struct Snapshot {
    QString start;
    QString ga;  // indicator colour
    QString fem; // indicator colour
};

} // namespace

class WindowLoop : public QObject {
    Q_OBJECT

  private slots:
    void twoGenerationsRunToDoneAndContinueSaysTheyAreScored();
    void slowSolverRaisesTheWarningWindowUntilItEnds();
    void batchPlotDrawsTheChartsWithoutAReachableDisplay();
    void engineErrorKeepsPollingWithARedIndicatorAndSaysWhy();
};

void WindowLoop::twoGenerationsRunToDoneAndContinueSaysTheyAreScored() {
    ExampleFolder example;
    QVERIFY(example.make_measured_test());
    // Two engine runs of four individuals.
    replace_in_file(example.ga(), "PopSize 20", "PopSize 4");
    replace_in_file(example.ga(), "GenMax    30", "GenMax    2");

    TestWindow t;
    t.paths[0] = example.exp();
    t.paths[1] = example.fem();
    t.paths[2] = example.ga();
    auto* label_ga = t.window.findChild<QLabel*>("LabelGA");
    auto* label_fem = t.window.findChild<QLabel*>("LabelFEM");
    auto* start = t.window.findChild<QPushButton*>("ButtonStart");
    auto* best = t.window.findChild<QPushButton*>("ButtonBest");

    std::vector<Snapshot> seen;
    QStringList ignored_notes;
    bool pressed_while_solving = false;
    t.window.set_refresh_observer([&] {
        const Snapshot now{start->text(), label_ga->property("colour").toString(),
                           label_fem->property("colour").toString()};
        if (seen.empty() || seen.back().start != now.start || seen.back().ga != now.ga ||
            seen.back().fem != now.fem)
            seen.push_back(now);
        if (!pressed_while_solving && now.fem == "red") {
            pressed_while_solving = true;
            // Once the solver runs, presses of Start and The Best must not
            // start a second child over the same files.
            QTimer::singleShot(0, &t.window, [&] {
                start->click();
                ignored_notes << t.window.status_text();
                best->click();
                ignored_notes << t.window.status_text();
            });
        }
    });

    for (const char* button : {"ButtonOpenT", "ButtonOpenF", "ButtonOpenG"})
        QTest::mouseClick(t.window.findChild<QPushButton*>(button), Qt::LeftButton);
    QVERIFY2(t.messages.empty(), t.messages.empty() ? "" : qPrintable(t.messages[0].text));
    t.window.show();
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(!t.window.findChild<QSlider*>("TrackBar1")->isEnabled());
    QVERIFY(t.window.findChild<QSlider*>("TrackBar2")->isEnabled());

    QTRY_VERIFY_WITH_TIMEOUT(!t.messages.empty(), 240000);
    QCOMPARE(t.messages.size(), std::size_t(1));
    QCOMPARE(t.messages[0].text, QString("Done!"));
    QCOMPARE(t.messages[0].kind, korvo::MessageKind::information);
    QVERIFY(!t.window.logic().state().timer.running);

    // Both notes name the ignored button.
    QCOMPARE(ignored_notes.size(), 2);
    QVERIFY2(ignored_notes[0].startsWith("Start ignored"), qPrintable(ignored_notes[0]));
    QVERIFY2(ignored_notes[1].startsWith("The Best ignored"), qPrintable(ignored_notes[1]));

    // Engine run 1: caption 1/0 with a red GA indicator, black once the
    // candidates are read; then each candidate with a red FEM indicator.
    const int candidates = t.window.logic().state().FEMCounterMax;
    QVERIFY(candidates >= 1);
    auto index_of = [&seen](const QString& caption, const char* ga, const char* fem) {
        for (std::size_t i = 0; i < seen.size(); ++i)
            if (seen[i].start == caption && seen[i].ga == ga && seen[i].fem == fem)
                return static_cast<int>(i);
        return -1;
    };
    const int engine1 = index_of("1/0", "red", "black");
    const int engine1_done = index_of("1/0", "black", "black");
    const int first_solver = index_of("1/1", "black", "red");
    const int engine2 = index_of("2/0", "red", "black");
    const int last_solver = index_of(QString("2/%1").arg(candidates), "black", "red");
    QVERIFY(engine1 >= 0);
    QVERIFY(engine1 < engine1_done);
    QVERIFY(engine1_done < first_solver);
    QVERIFY(first_solver < engine2);
    QVERIFY(engine2 < last_solver);
    // The loop ends with one more engine run, which scores the second
    // generation and starts no solver, and both indicators black.
    QCOMPARE(seen.back().ga, QString("black"));
    QCOMPARE(seen.back().fem, QString("black"));
    QVERIFY(index_of("3/0", "red", "black") > last_solver);
    QCOMPARE(index_of("3/1", "black", "red"), -1);

    // One objective per candidate of the last engine run, no more: the
    // ignored presses started nothing.
    QCOMPARE(line_count(example.dir / "GA/triax.DAT"), candidates);
    QVERIFY(t.window.findChild<QLabel*>("LabelObj")->text() != "0.0");
    QVERIFY(!t.window.warning_window()->isVisible());

    // Both generations are scored: Continue says so in one box and runs nothing.
    seen.clear();
    t.window.findChild<QPushButton*>("ButtonContinue")->click();
    QTRY_VERIFY_WITH_TIMEOUT(t.messages.size() == 2, 120000);
    QVERIFY2(t.messages[1].text.startsWith(
                 "The identification has ended: the engine has scored all 2 generations"),
             qPrintable(t.messages[1].text));
    QCOMPARE(index_of("2/1", "black", "red"), -1);
    QCOMPARE(line_count(example.dir / "GA/triax.DAT"), candidates);
}

void WindowLoop::slowSolverRaisesTheWarningWindowUntilItEnds() {
    ExampleFolder example;
    write_file(example.exp(), measured_test());
    // A solver that takes longer than 50 polling ticks of 50 ms.
    std::filesystem::copy_file(STAND_IN_SOLVER_BIN, example.dir / "FEM/kestrin",
                               std::filesystem::copy_options::overwrite_existing);
    qputenv("STAND_IN_SLEEP_SECONDS", "4");
    // The engine's best file: a header, then generation, objective and the
    // 18 values of the best candidate.
    write_file(example.dir / "GA/triax.best.txt",
               "Generation Objective Values\n"
               "1 0.5 2.0 100.0 1.0 0.0 25.0 5.0 0.5 1.5 36.0 0.5 1.5 10.0 6.0 30.0 6.0 2.0 0.3 3.0\n");

    TestWindow t;
    t.paths[0] = example.exp();
    t.paths[1] = example.fem();
    t.paths[2] = example.ga();
    for (const char* button : {"ButtonOpenT", "ButtonOpenF", "ButtonOpenG"})
        QTest::mouseClick(t.window.findChild<QPushButton*>(button), Qt::LeftButton);
    t.window.findChild<QSlider*>("TrackBar1")->setValue(1);
    auto* label_fem = t.window.findChild<QLabel*>("LabelFEM");
    bool warned_while_solving = false;
    t.window.set_refresh_observer([&] {
        if (t.window.warning_window()->isVisible() && label_fem->property("colour").toString() == "red")
            warned_while_solving = true;
    });
    t.window.show();
    QTest::mouseClick(t.window.findChild<QPushButton*>("ButtonBest"), Qt::LeftButton);
    QVERIFY2(t.messages.empty(),
             t.messages.empty() ? qPrintable(t.window.status_text()) : qPrintable(t.messages[0].text));
    QCOMPARE(label_fem->property("colour").toString(), QString("red"));
    QTRY_VERIFY_WITH_TIMEOUT(label_fem->property("colour").toString() == "black", 60000);
    qunsetenv("STAND_IN_SLEEP_SECONDS");
    QVERIFY(warned_while_solving);
    QVERIFY(!t.window.warning_window()->isVisible());
    QVERIFY2(t.messages.empty(), t.messages.empty() ? "" : qPrintable(t.messages[0].text));
    // The run of the best candidate leaves its table beside the measurement.
    QVERIFY(std::filesystem::exists(example.exp() + ".best.txt"));
    QVERIFY(!t.window.logic().state().timer.running);
}

void WindowLoop::batchPlotDrawsTheChartsWithoutAReachableDisplay() {
    ExampleFolder example;
    write_file(example.exp(), measured_test());
    replace_in_file(example.ga(), "PopSize 20", "PopSize 2");
    replace_in_file(example.ga(), "GenMax    30", "GenMax    1");
    const std::string png = example.dir / "charts.png";
    QProcess batch;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A display platform named in the environment whose display is not there.
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", ":97");
    environment.remove("WAYLAND_DISPLAY");
    batch.setProcessEnvironment(environment);
    batch.start(KORVO_BIN,
                {"--batch", "--exp", QString::fromStdString(example.exp()), "--fem",
                 QString::fromStdString(example.fem()), "--ga", QString::fromStdString(example.ga()),
                 "--seed", "5", "--plot", QString::fromStdString(png)});
    QVERIFY(batch.waitForFinished(120000));
    QVERIFY2(batch.exitCode() == 0, batch.readAllStandardError().constData());
    QImage sheet;
    QVERIFY(sheet.load(QString::fromStdString(png), "png"));
    QVERIFY(sheet.width() >= 800 && sheet.height() >= 600);
}

void WindowLoop::engineErrorKeepsPollingWithARedIndicatorAndSaysWhy() {
    ExampleFolder example;
    write_file(example.exp(), measured_test());
    // An engine whose run ends with a failed step as its status line.
    const std::string engine = example.dir / "GA/dorn";
    std::filesystem::remove(engine);
    write_file(engine, "#!/bin/sh\necho 'SavePhenots: ERROR' > \"$1.ERR\"\n");
    std::filesystem::permissions(engine, std::filesystem::perms::owner_all);

    TestWindow t;
    t.paths[0] = example.exp();
    t.paths[1] = example.fem();
    t.paths[2] = example.ga();
    for (const char* button : {"ButtonOpenT", "ButtonOpenF", "ButtonOpenG"})
        QTest::mouseClick(t.window.findChild<QPushButton*>(button), Qt::LeftButton);
    t.window.show();
    QTest::mouseClick(t.window.findChild<QPushButton*>("ButtonStart"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(t.window.status_text().contains("SavePhenots: ERROR"), 20000);
    QCOMPARE(t.window.findChild<QLabel*>("LabelGA")->property("colour").toString(), QString("red"));
    // One box that quotes the status line; the loop goes on polling for a
    // run that may still end well, and says nothing more.
    QTRY_COMPARE_WITH_TIMEOUT(t.messages.size(), std::size_t(1), 20000);
    QVERIFY2(t.messages[0].text.contains("SavePhenots: ERROR"), qPrintable(t.messages[0].text));
    QTest::qWait(300);
    QCOMPARE(t.messages.size(), std::size_t(1));
    QVERIFY(t.window.logic().state().timer.running);
    QCOMPARE(t.window.logic().state().timer.handler, korvo::TimerHandler::WaitGADone);
}

QTEST_MAIN(WindowLoop)
#include "window_loop_test.moc"
