// The main window as the user first sees it, the open buttons reading the
// example's three files, and the track bars.
#include "warning_window.h"
#include "window_test_support.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QtTest>

using korvo::window::KorvoWindow;
using namespace window_test;

namespace {

// The casts cover labels, push and radio buttons, and group boxes. Other widgets, such as the
// track bars, give a null QString, which compares equal to the "" in their rows.
QString caption_of(const QWidget* widget) {
    if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    if (auto* group = qobject_cast<const QGroupBox*>(widget)) return group->title();
    return QString();
}

// A missing control yields a text with its name rather than a null access, so a failing comparison
// in a loop over controls shows which one was not found.
QString caption(const KorvoWindow& window, const char* name) {
    const QWidget* widget = window.findChild<QWidget*>(name);
    return widget != nullptr ? caption_of(widget) : QString("<no control %1>").arg(name);
}

// A control that is not found counts as disabled. isEnabled() also returns false when a parent
// widget is disabled.
bool enabled(const KorvoWindow& window, const char* name) {
    const QWidget* widget = window.findChild<QWidget*>(name);
    return widget != nullptr && widget->isEnabled();
}

// Expected paths go through the same ShrinkName call, with 20, so the tests check which path a
// caption shows and leave the shortened form to that function.
std::string shrunk(const std::string& path) {
    return korvo::ShrinkName(path, 20);
}

} // namespace

// Qt Test runs the private slots as tests in this order. A slot whose name ends in _data runs
// first and builds the rows for its namesake, which then runs once per row. The tests build their
// own window, so no control state carries over from one to the next.
class WindowLayout : public QObject {
    Q_OBJECT

  private slots:
    void controlsStartAtTheirPlacesWithTheirCaptions_data();
    void controlsStartAtTheirPlacesWithTheirCaptions();
    void windowsHaveTheirSizesAndTitles();
    void openingTheExampleFilesFillsTheCaptions();
    void unreadableOrCancelledOpenLeavesTheButtonEnabled();
    void openDialogOfEachButtonShowsItsFiles_data();
    void openDialogOfEachButtonShowsItsFiles();
    void openButtonsWarnOfFilesTheLoopCannotUse_data();
    void openButtonsWarnOfFilesTheLoopCannotUse();
    void analysisTypeFollowsTheRadioButtons();
    void trackBarsSetTheIntervals_data();
    void trackBarsSetTheIntervals();
};

// Places are relative to the parent widget. That is why LabelT1, LabelF1 and LabelG1 can share 4,
// 24: they sit in different group boxes. Blanks at the ends of captions count, as in " FEM: ".
void WindowLayout::controlsStartAtTheirPlacesWithTheirCaptions_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("text");
    const struct {
        const char* name;
        QRect place;
        const char* text;
    } rows[] = {
        {"GroupBox1", {4, 4, 185, 109}, " Triaxial: "},
        {"LabelT1", {4, 24, 177, 16}, "Number of items: -"},
        {"LabelT2", {4, 48, 177, 16}, "Sample r/h: -/-"},
        {"ButtonOpenT", {8, 76, 169, 25}, "Open triaxial test results"},
        {"GroupBox2", {192, 4, 185, 109}, " FEM: "},
        {"LabelF1", {4, 24, 177, 16}, "Ver: -/ITR:-"},
        {"LabelF2", {4, 48, 177, 16}, "Monitor file name"},
        {"ButtonOpenF", {8, 76, 169, 25}, "Open FEM input data"},
        {"GroupBox3", {380, 4, 185, 109}, " GA: "},
        {"LabelG1", {4, 24, 177, 16}, "MAX:-/VAR:-"},
        {"LabelG2", {4, 48, 177, 16}, "Results file name"},
        {"ButtonOpenG", {8, 76, 169, 25}, "Open GA input data"},
        {"Label9", {4, 120, 73, 16}, "Triax file : "},
        {"LabelTriaxFile", {76, 120, 205, 16}, "-"},
        {"Label5", {4, 140, 58, 16}, "FEM(in):"},
        {"LabelFEMin", {76, 140, 205, 16}, "-"},
        {"Label10", {288, 116, 68, 16}, "Directory:"},
        {"LabelDir", {360, 116, 205, 16}, "Current Directory"},
        {"Label6", {288, 136, 67, 16}, "FEM(out):"},
        {"LabelFEMout", {360, 136, 205, 16}, "-"},
        {"Label7", {288, 156, 63, 16}, "FEM(ctr):"},
        {"LabelFEMctr", {360, 156, 205, 16}, "-"},
        {"Label8", {444, 176, 48, 16}, "GA(in):"},
        {"LabelGAin", {382, 192, 183, 16}, "-"},
        {"Label11", {440, 212, 57, 16}, "GA(out):"},
        {"LabelGAout", {382, 228, 183, 16}, "-"},
        {"Label12", {444, 248, 53, 16}, "GA(ctr):"},
        {"LabelGActr", {382, 264, 183, 16}, "-"},
        {"Label1", {4, 164, 89, 16}, "e1:(s1-s3)"},
        {"Label2", {192, 164, 89, 16}, "p:q"},
        {"Label3", {4, 300, 89, 16}, "e1:(s1/s3)"},
        {"Label4", {192, 300, 89, 16}, "e1:u"},
        {"Image1", {4, 184, 185, 105}, ""},
        {"Image2", {192, 184, 185, 105}, ""},
        {"Image3", {4, 320, 185, 105}, ""},
        {"Image4", {192, 320, 185, 105}, ""},
        {"Label13", {444, 284, 67, 16}, "Objective"},
        {"LabelObj", {412, 304, 121, 21}, "0.0"},
        {"LabelGA", {392, 332, 173, 49}, "GA"},
        {"LabelFEM", {392, 380, 173, 45}, "FEM"},
        {"ButtonStart", {392, 432, 85, 25}, "Start"},
        {"ButtonBest", {480, 432, 85, 25}, "The Best"},
        {"ButtonContinue", {392, 460, 85, 25}, "Continue"},
        {"ButtonExit", {480, 460, 85, 25}, "Exit"},
        {"GroupBox4", {4, 436, 373, 49}, " Type of analysis "},
        {"RadioButtonTotal", {32, 20, 133, 17}, "Total parameters"},
        {"RadioButtonEffective", {208, 20, 153, 17}, "Effective parameters"},
        {"TrackBar1", {4, 492, 185, 45}, ""},
        {"TrackBar2", {200, 492, 185, 45}, ""},
        {"Panel1", {392, 492, 169, 49}, "Intervals: 200/1000 [ms]"},
    };
    // The control's name is also the row's name, so a failure report identifies the control and a
    // single row can be run by name.
    for (const auto& row : rows)
        QTest::newRow(row.name) << QString(row.name) << row.place << QString(row.text);
}

void WindowLayout::controlsStartAtTheirPlacesWithTheirCaptions() {
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    KorvoWindow window;
    // The search starts at the client area and goes down through the group boxes. A control placed
    // elsewhere in the window, outside the client area, would not be found.
    const QWidget* widget = window.client()->findChild<QWidget*>(name);
    // A failed check returns from the test function, so the lines below can use the pointer.
    QVERIFY2(widget != nullptr, qPrintable(name));
    QCOMPARE(widget->geometry(), place);
    QCOMPARE(caption_of(widget), text);
}

void WindowLayout::windowsHaveTheirSizesAndTitles() {
    KorvoWindow window;
    QCOMPARE(window.windowTitle(), QString("Korvo Project (020809.1749)"));
    QCOMPARE(window.client()->size(), QSize(568, 543));
    QVERIFY(!(window.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(window.windowFlags() & Qt::WindowMinMaxButtonsHint));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    // The status line lies below the client area, not over it.
    QVERIFY(window.rect().contains(window.client()->geometry()));
    QVERIFY(window.findChild<QRadioButton*>("RadioButtonTotal")->isChecked());
    const QSlider* bar1 = window.findChild<QSlider*>("TrackBar1");
    const QSlider* bar2 = window.findChild<QSlider*>("TrackBar2");
    // These positions agree with the starting caption of Panel1, "Intervals: 200/1000 [ms]": bar 1
    // counts in steps of 50 ms, 4 * 50 = 200, and bar 2 in steps of 200 ms, 5 * 200 = 1000.
    QCOMPARE(bar1->value(), 4);
    QCOMPARE(bar2->value(), 5);
    QCOMPARE(bar1->minimum(), 1);
    QCOMPARE(bar1->maximum(), 10);
    QCOMPARE(bar1->toolTip(), QString("Intervals [s]"));
    QCOMPARE(bar1->cursor().shape(), Qt::PointingHandCursor);

    // The warning window exists from the start but stays hidden, so its title, size and text can
    // be checked without running a solver.
    const korvo::window::WarningWindow* warning = window.warning_window();
    QCOMPARE(warning->windowTitle(), QString("Warning"));
    QCOMPARE(warning->size(), QSize(197, 53));
    QCOMPARE(warning->panel()->geometry(), QRect(8, 4, 185, 41));
    QCOMPARE(warning->panel()->text(), QString("Still waiting for FEM..."));
    QVERIFY(!warning->isVisible());

    // The start-up tick stops the timer and blanks the charts.
    window.show();
    // The tick needs a running event loop, which QTRY_COMPARE provides while it waits. The pixels
    // must be read after this wait, because the same tick draws the blank charts.
    QTRY_COMPARE(window.logic().state().timer.running, false);
    // Pixel 92, 52 is the middle of a 185 by 105 chart, and 0, 0 is its top left corner. A blank
    // chart is therefore white inside with black at the corner.
    QCOMPARE(window.charts().image(0).pixelColor(92, 52), QColor(Qt::white));
    QCOMPARE(window.charts().image(0).pixelColor(0, 0), QColor(Qt::black));
}

void WindowLayout::openingTheExampleFilesFillsTheCaptions() {
    ExampleFolder example;
    write_file(example.exp(), measured_test());
    // The entries of paths stand for the user's choice in the open dialog: 0 for the triaxial
    // results, 1 for the FEM input, 2 for the GA input. They must be set before the clicks.
    TestWindow t;
    t.paths[0] = example.exp();
    t.paths[1] = example.fem();
    t.paths[2] = example.ga();
    for (const char* button : {"ButtonOpenT", "ButtonOpenF", "ButtonOpenG"})
        QTest::mouseClick(t.window.findChild<QPushButton*>(button), Qt::LeftButton);
    // The message argument may be evaluated even when the check passes, so the empty case needs
    // its own text to avoid reading messages[0] of an empty list.
    QVERIFY2(t.messages.empty(), t.messages.empty() ? "" : qPrintable(t.messages[0].text));

    // The folder's path ends in a separator, since the expected names below append "FEM/" and
    // "GA/" straight to it.
    const std::string dir = example.dir.path();
    // LabelDir shows the folder in full, while the file labels show shortened paths. The group
    // captions keep "triax.exp" for the measurement but the bare "triax" for the FEM and GA
    // inputs. LabelG2 and LabelGAout name the same file.
    const struct {
        const char* name;
        std::string text;
    } expected[] = {
        {"LabelT1", "Number of items: 10"},
        {"LabelT2", "Sample r/h: 19.00/76.00"},
        {"GroupBox1", " Triaxial: triax.exp "},
        {"LabelTriaxFile", shrunk(example.exp())},
        {"LabelDir", dir},
        {"LabelF1", "Ver:FT09/ITR:300"},
        {"LabelF2", shrunk(dir + "FEM/triax.2.TXT")},
        {"GroupBox2", " FEM: triax "},
        {"LabelFEMin", shrunk(example.fem())},
        {"LabelFEMout", shrunk(dir + "FEM/triax.triax.txt")},
        {"LabelFEMctr", shrunk(dir + "FEM/triax.CTR")},
        {"LabelG1", "ITR:30/VAR:18"},
        {"LabelG2", shrunk(dir + "GA/triax.PHT")},
        {"GroupBox3", " GA: triax "},
        {"LabelGAin", shrunk(example.ga())},
        {"LabelGAout", shrunk(dir + "GA/triax.PHT")},
        {"LabelGActr", shrunk(dir + "GA/triax.ERR")},
    };
    for (const auto& e : expected) QCOMPARE(caption(t.window, e.name), QString::fromStdString(e.text));
    // A file that was read leaves its button disabled. The next test covers the opposite case,
    // where the button stays enabled for another try.
    for (const char* button : {"ButtonOpenT", "ButtonOpenF", "ButtonOpenG"})
        QVERIFY(!enabled(t.window, button));

    // The measured curves are drawn: the deviator curve ends at 95 % of the
    // width and 75 % of the height of the first chart.
    const QImage& chart = t.window.charts().image(0);
    // 0.95 * 185 is about 176 and 0.75 * 105 about 79. Image rows count from the top, so a height
    // of 79 is row 105 - 79 = 26.
    QCOMPARE(chart.pixelColor(176, 105 - 79), QColor(Qt::black));
}

void WindowLayout::unreadableOrCancelledOpenLeavesTheButtonEnabled() {
    TempDir dir;
    // The file exists and has its header, but the fourth field of the data line is not a number,
    // so reading fails on the contents.
    write_file(dir / "bad.exp.txt", "h=76.0 r=19.0\nheads\n1 2 3 x\n");
    TestWindow t;
    QPushButton* open = t.window.findChild<QPushButton*>("ButtonOpenT");

    t.paths[0] = ""; // the dialog was cancelled
    QTest::mouseClick(open, Qt::LeftButton);
    QVERIFY(t.messages.empty());
    QVERIFY(open->isEnabled());

    // This file was not written, so opening it fails. Unlike a cancelled dialog, that must produce
    // an error box naming the file.
    t.paths[0] = dir / "missing.exp.txt";
    QTest::mouseClick(open, Qt::LeftButton);
    QCOMPARE(t.messages.size(), std::size_t(1));
    QCOMPARE(t.messages[0].kind, korvo::MessageKind::error);
    QVERIFY2(t.messages[0].text.contains("missing.exp.txt"), qPrintable(t.messages[0].text));
    QVERIFY(open->isEnabled());

    t.paths[0] = dir / "bad.exp.txt";
    QTest::mouseClick(open, Qt::LeftButton);
    // Messages accumulate over the clicks, so the second failure is the entry at index 1.
    QCOMPARE(t.messages.size(), std::size_t(2));
    QVERIFY2(t.messages[1].text.contains("bad.exp.txt"), qPrintable(t.messages[1].text));
    QVERIFY(open->isEnabled());
}

// The filter column holds just the start of the filter text. The shown column must be in sorted
// order, because the test sorts the listed names before comparing.
void WindowLayout::openDialogOfEachButtonShowsItsFiles_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("experimental") << 0 << "Read experimental data"
                                  << "Experimental data files [*.exp.txt]"
                                  << QStringList{"a.exp.txt", "b.EXP.TXT"};
    QTest::newRow("FEM") << 1 << "Read FEM model parameters"
                         << "FEM input files [*.inp]" << QStringList{"c.inp", "d.INP"};
    QTest::newRow("GA") << 2 << "Read GA parameters"
                        << "GA input files [*.ga]" << QStringList{"e.ga", "f.GA"};
}

void WindowLayout::openDialogOfEachButtonShowsItsFiles() {
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QString, filter);
    QFETCH(QStringList, shown);
    TempDir dir;
    // Two names per kind differ in the case of the extension, and two belong to no kind. g.txt
    // checks that the experimental filter asks for .exp.txt and not merely .txt.
    for (const char* name : {"a.exp.txt", "b.EXP.TXT", "c.inp", "d.INP", "e.ga", "f.GA", "g.txt", "h.dat"})
        write_file(dir / name, "x\n");
    KorvoWindow window;
    const std::unique_ptr<QFileDialog> dialog =
        window.open_dialog(static_cast<korvo::window::OpenKind>(kind));
    QCOMPARE(dialog->windowTitle(), title);
    // The default suffix is txt for the FEM and GA dialogs too, although their filters name other
    // extensions.
    QCOMPARE(dialog->defaultSuffix(), QString("txt"));
    QCOMPARE(dialog->nameFilters().size(), 3);
    QVERIFY2(dialog->selectedNameFilter().startsWith(filter), qPrintable(dialog->selectedNameFilter()));

    // The files the dialog lists in a folder: both spellings of the extension.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setDirectory(QString::fromStdString(dir.path()));
    auto* model = dialog->findChild<QFileSystemModel*>();
    QVERIFY(model != nullptr);
    const QModelIndex root = model->index(QString::fromStdString(dir.path()));
    // QFileSystemModel reads a folder in the background, so the row count is polled while events
    // are processed.
    QTRY_VERIFY(model->rowCount(root) > 0);
    QStringList listed;
    for (int row = 0; row < model->rowCount(root); ++row) {
        const QModelIndex index = model->index(row, 0, root);
        // A name filter can hide files or merely grey them out. Testing the enabled flag gives the
        // same list in both cases.
        if (model->flags(index) & Qt::ItemIsEnabled) listed << model->fileName(index);
    }
    listed.sort();
    QCOMPARE(listed, shown);
}

// A row spoils one input file by replacing the text in from with the text in to; fem_file selects
// the FEM input or the GA input.
void WindowLayout::openButtonsWarnOfFilesTheLoopCannotUse_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("fem_file");
    // The first number on the line is the count of monitored nodes and the node numbers follow, so
    // "1 2" monitors node 2 and "0 2" monitors none.
    QTest::newRow("no monitored node") << "1 2\n"
                                       << "0 2\n"
                                       << "Node monitor <> 1!" << true;
    // Monitored nodes beyond the first serve when they lie on the outer
    // surface (node 3, the outer base corner); node 1 is on the axis.
    QTest::newRow("a second node off the outer surface") << "1 2\n"
                                                         << "2 2 1\n"
                                                         << "Node monitor <> 1!" << true;
    QTest::newRow("seventeen variables")
        << "NVariabs  18"
        << "NVariabs  17"
        << "triax.GA: line 5: Incorrect number of variables! The file has 17;" << false;
}

void WindowLayout::openButtonsWarnOfFilesTheLoopCannotUse() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, message);
    QFETCH(bool, fem_file);
    ExampleFolder example;
    write_file(example.exp(), measured_test());
    const std::string changed = fem_file ? example.fem() : example.ga();
    replace_in_file(changed, from.toStdString(), to.toStdString());
    // Seventeen variables: the last variable's four lines go too.
    if (!fem_file) replace_in_file(changed, "psir_min 3.0\npsir_max 3.0\npsir_bits 1\npsir_rbits 0\n", "");
    TestWindow t;
    t.paths[0] = example.exp();
    t.paths[1] = example.fem();
    t.paths[2] = example.ga();
    for (const char* button : {"ButtonOpenT", "ButtonOpenF", "ButtonOpenG"})
        QTest::mouseClick(t.window.findChild<QPushButton*>(button), Qt::LeftButton);
    // Exactly one message: the two unchanged files must open without a warning, and the spoiled
    // one must be reported once.
    QCOMPARE(t.messages.size(), std::size_t(1));
    QVERIFY2(t.messages[0].text.contains(message), qPrintable(t.messages[0].text));
}

void WindowLayout::analysisTypeFollowsTheRadioButtons() {
    KorvoWindow window;
    window.show();
    auto* effective = window.findChild<QRadioButton*>("RadioButtonEffective");
    auto* total = window.findChild<QRadioButton*>("RadioButtonTotal");
    // Effective comes first because Total is checked at the start, so clicking Total would change
    // nothing. The second click then proves that the flag is also cleared.
    QTest::mouseClick(effective, Qt::LeftButton);
    QVERIFY(window.logic().state().EffectiveAnalysis);
    QTest::mouseClick(total, Qt::LeftButton);
    QVERIFY(!window.logic().state().EffectiveAnalysis);
}

// The poll interval is bar 1 times 50 ms and the pause is bar 2 times 200 ms. In the last row 5 *
// 50 = 250 and 6 * 200 = 1200, one step above the starting positions 4 and 5.
void WindowLayout::trackBarsSetTheIntervals_data() {
    QTest::addColumn<int>("bar1");
    QTest::addColumn<int>("bar2");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<int>("intval");
    QTest::addColumn<int>("sleepval");
    QTest::newRow("longest poll, shortest pause") << 10 << 1 << "Intervals:500/200[ms]" << 500 << 200;
    QTest::newRow("shortest poll, longest pause") << 1 << 10 << "Intervals:50/2000[ms]" << 50 << 2000;
    QTest::newRow("one step each") << 5 << 6 << "Intervals:250/1200[ms]" << 250 << 1200;
}

void WindowLayout::trackBarsSetTheIntervals() {
    QFETCH(int, bar1);
    QFETCH(int, bar2);
    QFETCH(QString, panel);
    QFETCH(int, intval);
    QFETCH(int, sleepval);
    KorvoWindow window;
    // setValue signals a change only if the value differs, so the rows avoid the starting
    // positions 4 and 5. The signal is handled at once, and the checks need no event loop.
    window.findChild<QSlider*>("TrackBar1")->setValue(bar1);
    window.findChild<QSlider*>("TrackBar2")->setValue(bar2);
    // Once a bar has moved, the caption has no blanks around the numbers, unlike the starting text
    // "Intervals: 200/1000 [ms]".
    QCOMPARE(caption(window, "Panel1"), panel);
    QCOMPARE(window.logic().state().Intval, intval);
    QCOMPARE(window.logic().state().Sleepval, sleepval);
}

// The macro supplies main() with the application object that widgets need. The moc include after
// it is required because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(WindowLayout)
#include "window_layout_test.moc"
