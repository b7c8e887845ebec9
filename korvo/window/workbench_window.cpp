/*
 * Builds the workbench's main window and drives the identification loop (Korvo) from Qt's event
 * loop. The loop keeps its own timer record; call_logic runs one of its handlers, then
 * follow_timer copies that record into a QTimer whose ticks call the next handler. A child's exit
 * or a solver server's answer brings the tick forward. Results come back through WorkbenchEvents,
 * which writes to the log or asks for a refresh, and the refresh methods redraw from logic_,
 * shown_, shown_objective_ and history_. handler_depth_ keeps one handler from starting inside
 * another. The loop object is replaced when a test is opened, so the code reaches it through
 * logic_ at the time of use.
 */
#include "workbench_window.h"

#include "chart_pictures.h"
#include "engine_files.h"
#include "identifiability_run.h"
#include "identification_choices.h"
#include "import_table.h"
#include "job_folders.h"
#include "korvo_error.h"
#include "new_test.h"
#include "parameter_bars.h"
#include "parameter_names.h"
#include "qt_text.h"
#include "workbench_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollArea>
#include <QSocketNotifier>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextStream>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <sched.h>

namespace korvo::window {

namespace {

// The cores this process may use: the candidates of a generation run side
// by side on all of them, as the batch mode's default --jobs does.
int usable_cores() {
    // The affinity mask counts the cores left to this process, not those of the machine: pinned to
    // 4 cores of 64 it gives 4. The result is capped at 100, so a mask of 128 cores gives 100.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return std::min(count, 100);
    }
    // Reached when the mask cannot be read or is empty. hardware_concurrency may return 0 for
    // "unknown", which becomes 1 so that the caller always gets a usable count.
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? static_cast<int>(std::min(hardware, 100u)) : 1;
}

} // namespace

// The pointers are borrowed from logic and end with it. Since make_logic replaces the loop,
// callers here build the list afresh at each use and do not store it.
std::vector<const KorvoState*> tests_of(const Korvo& logic) {
    std::vector<const KorvoState*> tests;
    for (std::size_t t = 0; t < logic.test_count(); ++t) tests.push_back(&logic.test_state(t));
    return tests;
}

PlotWidget::PlotWidget(QWidget* parent) : QWidget(parent) {
    // The smallest size also makes the scroll area around the chart grid scroll when many tests
    // are open, where the charts would otherwise be squeezed flat.
    setMinimumSize(260, 200);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Takes the chart by value and moves it in. update() only queues a paint, so several changes
// before control returns to the event loop cost one drawing.
void PlotWidget::set_content(PlotContent plot) {
    content_ = std::move(plot);
    update();
}

// Draws from the stored content into the current size, so resizing or uncovering the widget needs
// no new data from the loop.
void PlotWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    draw_plot(painter, QRectF(rect()), content_);
}

// The logic's hooks: messages to the log pane (a box only when nothing
// runs), charts and parameters refreshed as candidates are scored.
class WorkbenchEvents : public KorvoEvents {
  public:
    // Only the reference is stored here: the object is made in the window's initialiser list,
    // before the log pane and the status bar contents exist, so nothing of the window may be used
    // yet.
    explicit WorkbenchEvents(WorkbenchWindow& window) : w_(window) {}
    void message_box(MessageKind kind, const std::string& text) override { w_.report(kind, text); }
    // The three drawing hooks share one delayed refresh, because candidates running side by side
    // can call them in quick succession.
    void repaint() override { w_.schedule_refresh(); }
    void draw_experimental() override { w_.schedule_refresh(); }
    void draw_simulated() override { w_.schedule_refresh(); }
    void warning_window(bool visible) override {
        if (visible) w_.statusBar()->showMessage("Still waiting for FEM...");
    }
    void candidate_scored(const Evaluation& evaluation) override { w_.scored(evaluation); }
    void engine_failed(const std::string& status_line) override {
        w_.log("The GA engine reported: " + qs(status_line));
    }
    void status_message(const std::string& text) override { w_.log(qs(text)); }
    bool confirm_go_on(const std::string& text) override { return w_.ask(qs(text)); }
    void identification_done() override { w_.done(); }
    void press_ignored(const std::string& button) override {
        w_.statusBar()->showMessage(qs(button) + " ignored: a child program is running.", 5000);
    }

  private:
    WorkbenchWindow& w_;
};

// The order in the body matters: steps_ and the widgets must exist before make_logic, whose
// call_logic ends in update_actions, which asks steps_ whether it is running, and whose messages
// go to the log pane.
WorkbenchWindow::WorkbenchWindow(KorvoOptions options)
    : events_(std::make_unique<WorkbenchEvents>(*this)), launcher_([this] { on_child_exit(); }),
      options_(std::move(options)) {
    // A value of 1 or less is replaced by the usable cores, so 8 cores give 8 candidates side by
    // side. This comes before make_logic, which hands options_ to the loop.
    if (options_.jobs <= 1) options_.jobs = usable_cores();
    setObjectName("Workbench");
    setWindowTitle("Korvo workbench");
    steps_ = std::make_unique<BackgroundSteps>(this);
    // run_best_in_batch starts this same executable again with --batch.
    korvo_program_ = QCoreApplication::applicationFilePath();
    build();
    make_logic();
    connect(&timer_, &QTimer::timeout, this, [this] { on_tick(); });
    // Single shot: the timer fires once, 500 ms after the first request, and rests until
    // schedule_refresh starts it again.
    refresh_timer_.setSingleShot(true);
    refresh_timer_.setInterval(500);
    connect(&refresh_timer_, &QTimer::timeout, this, [this] { refresh_all(); });
    resize(1400, 900);
}

WorkbenchWindow::~WorkbenchWindow() {
    steps_.reset(); // a step under way is asked to stop and waited for
    if (identifiability_run_ != nullptr) {
        // The signals are cut before the kill; otherwise the finished handler would run during
        // destruction and write to the log, the table and the buttons. The wait for the killed
        // child is limited to 2 seconds.
        identifiability_run_->disconnect();
        identifiability_run_->kill();
        identifiability_run_->waitForFinished(2000);
    }
}

// Replaces the loop by an empty one with no files loaded. Init goes through call_logic so that the
// Qt timer, the answer notifiers and the buttons follow the new loop at once.
void WorkbenchWindow::make_logic() {
    logic_ = std::make_unique<Korvo>(launcher_, clock_, *events_, options_);
    call_logic([this] { logic_->Init(); });
    // The new loop's state knows nothing of the check boxes, so their present setting is copied
    // over; their toggled signal fires only on a change.
    if (effective_ != nullptr) logic_->state().EffectiveAnalysis = effective_->isChecked();
    if (volumetric_ != nullptr) logic_->state().VolumetricAnalysis = volumetric_->isChecked();
}

// Runs before logic_ exists, so whatever it calls must cope with a null loop: rebuild_chart_grid
// then lays out one empty set of charts and update_actions returns at once.
void WorkbenchWindow::build() {
    auto* tools = addToolBar("Identification");
    tools->setObjectName("WorkbenchTools");
    tools->setMovable(false);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto add = [&](const char* name, const QString& text, const std::function<void()>& act) {
        QAction* action = tools->addAction(text);
        action->setObjectName(name);
        // act is captured by copy because the parameter is a reference to a temporary that is gone
        // when add returns, long before the button is pressed.
        connect(action, &QAction::triggered, this, [act] { act(); });
        return action;
    };
    add("OpenFolder", "Open folder...", [this] {
        const QString folder = choose(Ask::folder);
        if (!folder.isEmpty()) open_folder(folder);
    });
    // Cancelling any of the three dialogs gives an empty path and leaves the open test as it is,
    // since open_test is reached only with all three chosen.
    add("OpenTest", "Open test...", [this] {
        const QString exp = choose(Ask::measured_test);
        if (exp.isEmpty()) return;
        const QString fem = choose(Ask::solver_input);
        if (fem.isEmpty()) return;
        const QString ga = choose(Ask::ga_file);
        if (!ga.isEmpty()) open_test(exp, fem, ga);
    });
    add("Import", "Import table...", [this] { show_import_dialog(*this); });
    add("NewTest", "New test...", [this] { show_new_test_dialog(*this, QString()); });
    act_add_ = add("AddTest", "Add test...", [this] {
        const QString exp = choose(Ask::measured_test);
        if (exp.isEmpty()) return;
        const QString fem = choose(Ask::solver_input);
        if (!fem.isEmpty()) add_test(exp, fem);
    });
    tools->addSeparator();
    act_start_ = add("Start", "Start", [this] { start(); });
    act_stop_ = add("Stop", "Stop", [this] { stop(); });
    act_continue_ = add("Continue", "Continue", [this] { continue_run(); });
    act_best_ = add("TheBest", "The Best", [this] { run_best(); });
    act_identifiability_ = add("Identifiability", "Identifiability", [this] { run_identifiability(); });
    tools->addSeparator();
    act_report_ = add("Report", "Report...", [this] {
        const QString path = choose(Ask::report_file);
        if (!path.isEmpty()) write_report(path);
    });
    add("SaveCharts", "Save charts...", [this] {
        const QString folder = choose(Ask::save_folder);
        if (!folder.isEmpty()) save_charts(folder);
    });
    effective_ = new QCheckBox("Effective parameters", tools);
    effective_->setObjectName("Effective");
    effective_->setToolTip("score deviator, pore pressure and effective stress ratio (batch --effective)");
    // The slot looks up logic_ when the box is toggled, so it writes to the current loop even
    // after make_logic has replaced the one before.
    connect(effective_, &QCheckBox::toggled, this,
            [this](bool on) { logic_->state().EffectiveAnalysis = on; });
    volumetric_ = new QCheckBox("Volumetric strain", tools);
    volumetric_->setObjectName("Volumetric");
    volumetric_->setToolTip("drained: also score the volumetric strain (batch --volumetric)");
    connect(volumetric_, &QCheckBox::toggled, this,
            [this](bool on) { logic_->state().VolumetricAnalysis = on; });
    tools->addSeparator();
    tools->addWidget(effective_);
    tools->addWidget(volumetric_);

    // Left: files, status, parameters, identifiability. Right: charts.
    // Bottom: the log.
    auto* left = new QWidget;
    auto* left_layout = new QVBoxLayout(left);
    left_layout->setContentsMargins(4, 4, 4, 4);
    files_ = new QLabel("No test opened.");
    files_->setObjectName("Files");
    files_->setWordWrap(true);
    files_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status_ = new QLabel("-");
    status_->setObjectName("RunStatus");
    status_->setWordWrap(true);
    QFont big = status_->font();
    big.setPointSizeF(big.pointSizeF() * 1.15);
    big.setBold(true);
    status_->setFont(big);
    parameters_ = make_parameter_table(left);
    identifiability_ = new QPlainTextEdit;
    identifiability_->setObjectName("IdentifiabilityTable");
    identifiability_->setReadOnly(true);
    identifiability_->setLineWrapMode(QPlainTextEdit::NoWrap);
    identifiability_->setFont(QFont("Monospace", 8));
    identifiability_->setPlaceholderText(
        "Identifiability: after a run, press Identifiability (2 solver runs per "
        "free parameter and test around the best candidate).");
    left_layout->addWidget(files_);
    left_layout->addWidget(status_);
    // The labels above have no stretch, so spare height goes to the two tables at about 3 to 2: of
    // 500 spare pixels, some 300 go to the parameters and 200 to the identifiability table.
    left_layout->addWidget(parameters_, 3);
    left_layout->addWidget(identifiability_, 2);

    chart_page_ = new QWidget;
    chart_grid_ = new QGridLayout(chart_page_);
    chart_grid_->setContentsMargins(4, 4, 4, 4);
    // These two charts are made once and survive each rebuild of the grid. They must exist before
    // rebuild_chart_grid, which places them in its first row.
    objective_chart_ = new PlotWidget;
    objective_chart_->setObjectName("ObjectiveChart");
    envelope_chart_ = new PlotWidget;
    envelope_chart_->setObjectName("EnvelopeChart");
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(chart_page_);
    rebuild_chart_grid();

    log_ = new QPlainTextEdit;
    log_->setObjectName("Log");
    log_->setReadOnly(true);
    // The oldest lines are dropped beyond 5000, so a long search cannot grow the log without
    // bound.
    log_->setMaximumBlockCount(5000);

    auto* across = new QSplitter(Qt::Horizontal);
    across->addWidget(left);
    across->addWidget(scroll);
    // Width gained by enlarging the window goes to the charts, while the left column keeps its
    // own. The starting widths 470 + 930 make up the 1400 pixels the constructor asks for.
    across->setStretchFactor(0, 0);
    across->setStretchFactor(1, 1);
    across->setSizes({470, 930});
    auto* down = new QSplitter(Qt::Vertical);
    down->addWidget(across);
    down->addWidget(log_);
    down->setStretchFactor(0, 1);
    down->setSizes({760, 120});
    setCentralWidget(down);
    update_actions();
}

// Brings the number of chart sets in line with the number of tests. New charts are empty until
// refresh_charts fills them.
void WorkbenchWindow::rebuild_chart_grid() {
    const std::vector<const KorvoState*> tests =
        logic_ ? tests_of(*logic_) : std::vector<const KorvoState*>{};
    const std::size_t count = std::max<std::size_t>(tests.size(), 1);
    // Called at each chart refresh, so an unchanged count must keep the widgets. Only the count is
    // compared; titles and curves are set anew by refresh_charts.
    if (count == test_charts_.size()) return;
    // deleteLater leaves the old widgets alive until control is back in the event loop, so events
    // already under way for them still find them.
    for (auto& charts : test_charts_)
        for (PlotWidget* chart : charts) chart->deleteLater();
    for (QLabel* title : test_titles_) title->deleteLater();
    test_charts_.clear();
    test_titles_.clear();
    // removeWidget takes a chart out of the layout without deleting it, so both can be placed
    // again below.
    chart_grid_->removeWidget(objective_chart_);
    chart_grid_->removeWidget(envelope_chart_);
    int row = 0;
    chart_grid_->addWidget(objective_chart_, row, 0);
    chart_grid_->addWidget(envelope_chart_, row, 1);
    ++row;
    // Each test takes three rows, a title and two rows of two charts. After row 0, test 0 has its
    // title in row 1 and charts in rows 2 and 3; test 1 has its title in row 4 and charts in rows
    // 5 and 6.
    for (std::size_t t = 0; t < count; ++t) {
        auto* title = new QLabel;
        title->setObjectName(QString("TestTitle%1").arg(t));
        QFont bold = title->font();
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() * 1.2);
        title->setFont(bold);
        chart_grid_->addWidget(title, row++, 0, 1, 2);
        test_titles_.push_back(title);
        std::vector<PlotWidget*> charts;
        for (int c = 0; c < test_chart_count; ++c) {
            auto* chart = new PlotWidget;
            chart->setObjectName(QString("TestChart%1_%2").arg(t).arg(c));
            // c / 2 picks the row and c % 2 the column: chart 2 goes to the second row on the
            // left, chart 3 to its right.
            chart_grid_->addWidget(chart, row + c / 2, c % 2);
            charts.push_back(chart);
        }
        row += 2;
        test_charts_.push_back(charts);
    }
}

void WorkbenchWindow::call_logic(const std::function<void()>& call) {
    // The timer stops and the depth rises before the call because a handler may open a question
    // box, whose own event loop would otherwise deliver ticks into the unfinished handler. The
    // three steps after the call see the depth lowered again; in a nested call follow_timer leaves
    // the timer to the outermost one.
    timer_.stop();
    ++handler_depth_;
    call();
    --handler_depth_;
    watch_answers();
    follow_timer();
    update_actions();
}

// The loop only records which handler it wants next and after how long; this turns the record into
// a real timer, or stops it when nothing is wanted.
void WorkbenchWindow::follow_timer() {
    if (handler_depth_ > 0 || !logic_) return;
    const TimerState& timer = logic_->state().timer;
    if (!timer.running || timer.handler == TimerHandler::none) {
        timer_.stop();
        return;
    }
    // A pending ButtonStartClick gets interval 0: it runs as soon as the waiting window events are
    // handled, not after the polling interval.
    timer_.start(timer.handler == TimerHandler::ButtonStartClick ? 0 : timer.interval_ms);
}

void WorkbenchWindow::on_tick() {
    if (handler_depth_ > 0) return;
    call_logic([this] { logic_->OnTimer(); });
}

void WorkbenchWindow::watch_answers() {
    // A solver server's answer wakes the loop at once, as a child's exit
    // does; the notifiers follow the servers that are at a candidate.
    const std::vector<int> wanted = logic_ ? logic_->answer_descriptors() : std::vector<int>{};
    for (auto it = answer_watchers_.begin(); it != answer_watchers_.end();) {
        // A notifier whose descriptor is no longer wanted is dropped; erase returns the next
        // entry, so the iterator advances by hand only in the other branch.
        if (std::find(wanted.begin(), wanted.end(), it->first) == wanted.end()) {
            it = answer_watchers_.erase(it);
        } else {
            ++it;
        }
    }
    for (int fd : wanted) {
        // A descriptor already watched keeps its notifier, as Qt does not support two of the same
        // type on one descriptor.
        if (answer_watchers_.count(fd) != 0) continue;
        auto watcher = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(watcher.get(), &QSocketNotifier::activated, this, [this] { on_child_exit(); });
        answer_watchers_.emplace(fd, std::move(watcher));
    }
}

void WorkbenchWindow::on_child_exit() {
    if (!logic_) return;
    const TimerState& timer = logic_->state().timer;
    // Only the two waiting handlers may be run early. For another handler the exit says nothing,
    // and a tick would run it before its time.
    const bool waiting =
        timer.handler == TimerHandler::WaitGADone || timer.handler == TimerHandler::WaitFEMDone;
    // An exit that comes while a handler is running is not queued: follow_timer starts the timer
    // again after that handler, and a later tick takes it up.
    if (handler_depth_ > 0 || !timer.running || !waiting) return;
    on_tick();
}

// Covers the loop and the background steps, but not the batch child in identifiability_run_, which
// callers test separately.
bool WorkbenchWindow::running() {
    return (logic_ && logic_->busy()) || (steps_ && steps_->running());
}

void WorkbenchWindow::update_actions() {
    if (act_start_ == nullptr || !logic_) return;
    // A handler under way counts as busy, so a call from inside a hook greys the buttons out; the
    // call at the end of the outermost call_logic sets them right.
    const bool busy = handler_depth_ > 0 || logic_->busy() || steps_->running();
    const KorvoState& s = logic_->state();
    const bool loaded = s.ExpLoaded && s.FEMLoaded && s.GALoaded;
    act_start_->setEnabled(!busy && loaded);
    act_stop_->setEnabled(busy);
    act_continue_->setEnabled(!busy && loaded);
    act_best_->setEnabled(!busy && loaded);
    act_identifiability_->setEnabled(!busy && loaded && identifiability_run_ == nullptr);
    act_report_->setEnabled(!busy && loaded && identifiability_run_ == nullptr);
    act_add_->setEnabled(!busy && loaded);
}

void WorkbenchWindow::log(const QString& text) {
    log_->appendPlainText(text);
}

void WorkbenchWindow::report(MessageKind kind, const std::string& text) {
    const char* prefix = kind == MessageKind::error     ? "Error: "
                         : kind == MessageKind::warning ? "Warning: "
                                                        : "";
    log(prefix + qs(text));
    // The status bar has room for one line, so it gets the text up to the first line break; the
    // log has the whole message.
    statusBar()->showMessage(prefix + qs(text).section('\n', 0, 0));
}

bool WorkbenchWindow::ask(const QString& question) {
    log(question);
    // An answerer_, when set, replies in place of the box. In the box No is the default button, so
    // pressing Enter does not go on by accident.
    if (answerer_) return answerer_(question);
    return QMessageBox::question(this, "Korvo", question + "\n\nGo on anyway?",
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

QString WorkbenchWindow::choose(Ask what) {
    // A chooser_, when set, replaces the file dialogs. Either way an empty string means cancelled,
    // and callers must test for it.
    if (chooser_) return chooser_(what);
    const QString dir = exp_.isEmpty() ? QDir::currentPath() : QFileInfo(exp_).absolutePath();
    switch (what) {
    case Ask::measured_test:
        return QFileDialog::getOpenFileName(this, "Measured test", dir,
                                            "Measured tests (*.exp.txt *.EXP.TXT)");
    case Ask::solver_input:
        return QFileDialog::getOpenFileName(this, "Solver input", dir + "/FEM",
                                            "Solver inputs (*.INP *.inp)");
    case Ask::ga_file:
        return QFileDialog::getOpenFileName(this, "GA settings", dir + "/GA", "GA files (*.GA *.ga)");
    case Ask::table:
        return QFileDialog::getOpenFileName(this, "Laboratory table", dir,
                                            "Tables (*.txt *.csv *.tsv *.dat);;All (*)");
    case Ask::folder:
        return QFileDialog::getExistingDirectory(this, "Working folder", dir);
    case Ask::save_folder:
        return QFileDialog::getExistingDirectory(this, "Folder for the chart pictures", dir);
    case Ask::report_file:
        return QFileDialog::getSaveFileName(this, "Report of the best candidate",
                                            QDir(dir).filePath("report.html"), "Report (*.html *.pdf)");
    }
    return QString();
}

void WorkbenchWindow::write_report(const QString& path) {
    run_best_in_batch(path);
}

// Returns as soon as the child is started; the outcome arrives in the finished handler below. A
// non-null identifiability_run_ marks the child as alive and keeps a second one from starting.
void WorkbenchWindow::run_best_in_batch(const QString& report_path) {
    if (running() || identifiability_run_ != nullptr || exp_.isEmpty()) return;
    // The child is a batch run of this folder, which takes the lock itself.
    folder_lock_.reset();
    // Cleared together with the lock. The window does not take the lock back when the child ends;
    // hold_folder_lock does so at the next Start, Continue, The Best or Identifiability.
    locked_folder_.clear();
    identifiability_run_ = new QProcess(this);
    identifiability_output_.clear();
    // Every test of a series, in order: the analysis is of the joint fit.
    QStringList args{"--batch", "--best"};
    for (std::size_t t = 0; t < logic_->test_count(); ++t) {
        const FileNames& names = logic_->test_state(t).names;
        args << "--exp" << QString::fromStdString(names.FullProbName) << "--fem"
             << QString::fromStdString(names.FullFEMname);
    }
    args << "--ga" << ga_;
    if (logic_->state().EffectiveAnalysis) args << "--effective";
    if (logic_->state().VolumetricAnalysis) args << "--volumetric";
    if (!report_path.isEmpty()) args << "--report" << report_path;
    // Both output channels arrive as one stream, so error messages stand in the log among the
    // lines they belong to.
    identifiability_run_->setProcessChannelMode(QProcess::MergedChannels);
    connect(identifiability_run_, &QProcess::readyRead, this, [this] {
        const QString text = QString::fromLocal8Bit(identifiability_run_->readAll());
        identifiability_output_ += text;
        // A progress line rewritten with carriage returns is logged in its last form: "10 %\r20 %"
        // gives "20 %". A chunk may end in the middle of a line, so the table is later sought in
        // the collected output, not in these pieces.
        for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) log(line.section('\r', -1));
    });
    connect(
        identifiability_run_, &QProcess::finished, this, [this, report_path](int code, QProcess::ExitStatus) {
            log(QString("Identifiability run ended (exit %1).").arg(code));
            if (!report_path.isEmpty())
                report(code == 0 ? MessageKind::information : MessageKind::error,
                       code == 0
                           ? "Report written: " + report_path.toStdString()
                           : "The report was not written (exit " + std::to_string(code) + "); see the log");
            // deleteLater, because this handler runs from the process's own signal. The pointer
            // must be null before update_actions below, or Identifiability and Report would stay
            // disabled.
            identifiability_run_->deleteLater();
            identifiability_run_ = nullptr;
            // The table as the batch prints it; else the file it wrote.
            const int from = identifiability_output_.indexOf("How well the data determine");
            // The search for the end starts at the heading, so an earlier mention is passed over.
            // Without a heading from is -1 and the test below turns to the file.
            const int to = identifiability_output_.indexOf("Identifiability table:", from);
            if (from >= 0 && to > from)
                identifiability_->setPlainText(identifiability_output_.mid(from, to - from).trimmed());
            else
                load_identifiability_file(exp_ + ".best.identifiability.txt");
            update_actions();
            if (identifiability_observer_) identifiability_observer_();
        });
    // The joined text is for reading only. The process gets the arguments as a list, so a path
    // with spaces stays one argument.
    log("Identifiability: " + korvo_program_ + " " + args.join(' '));
    identifiability_run_->start(korvo_program_, args);
    update_actions();
}

// One picture that cannot be written does not stop the others: the failure is reported, the rest
// are still tried, and the result is false if any failed.
bool WorkbenchWindow::save_charts(const QString& folder) {
    bool ok = true;
    std::string error;
    for (const KorvoState* state : tests_of(*logic_)) {
        const std::string path = QDir(folder).filePath(test_name(*state) + ".png").toStdString();
        if (!write_chart_picture(*state, path, error)) {
            report(MessageKind::error, error);
            ok = false;
        } else {
            log("Saved " + qs(path));
        }
    }
    // This picture is a grab of the widget, so it has its size on screen and the curve of the last
    // refresh; the others are drawn from the tests' states.
    const QImage objective = objective_chart_->grab().toImage();
    const QString objective_path = QDir(folder).filePath("objective.png");
    if (!objective.save(objective_path, "png")) {
        report(MessageKind::error, objective_path.toStdString() + ": cannot write the chart image");
        ok = false;
    }
    // An objective of 0 means no candidate has been found yet, and shown_ then holds no result; a
    // null pointer leaves out the strength lines.
    const double* parameters = shown_objective_ > 0.0 ? shown_.data() : nullptr;
    const std::string envelope = QDir(folder).filePath("envelope.png").toStdString();
    if (!write_envelope_picture(tests_of(*logic_), parameters, envelope, error)) {
        report(MessageKind::error, error);
        ok = false;
    }
    return ok;
}

void WorkbenchWindow::schedule_refresh() {
    // A timer already running is not restarted, or a steady stream of candidates would put the
    // refresh off for ever. Requests at 0, 100 and 400 ms give one refresh at 500 ms.
    if (!refresh_timer_.isActive()) refresh_timer_.start();
}

void WorkbenchWindow::refresh_all() {
    refresh_status();
    refresh_parameters();
    refresh_charts();
}

void WorkbenchWindow::refresh_status() {
    if (!logic_) return;
    const KorvoState& s = logic_->state();
    QString text;
    // Progress is shown only while something runs and a generation has begun; otherwise the text
    // depends on whether all three files are loaded.
    if (s.GACounter > 0 && running())
        text = QString("Generation %1 of %2, candidate %3 of %4")
                   .arg(s.GACounter)
                   .arg(s.GACounterMax)
                   .arg(s.FEMCounter)
                   .arg(s.FEMCounterMax);
    else if (s.ExpLoaded && s.FEMLoaded && s.GALoaded)
        text = QString("Ready: %1 generations, %2 candidates side by side")
                   .arg(s.GACounterMax)
                   .arg(options_.jobs);
    else
        text = "Open a test, a folder, or import a laboratory table.";
    if (shown_objective_ > 0.0) text += QString("\nBest objective %1").arg(fixed(shown_objective_, 6));
    status_->setText(text);
}

void WorkbenchWindow::refresh_charts() {
    if (!logic_) return;
    // Comes first, so that the titles and charts indexed below exist for each test, also just
    // after one was added.
    rebuild_chart_grid();
    const std::vector<const KorvoState*> tests = tests_of(*logic_);
    for (std::size_t t = 0; t < tests.size() && t < test_charts_.size(); ++t) {
        test_titles_[t]->setText(test_title(*tests[t]));
        for (int c = 0; c < test_chart_count; ++c) {
            PlotWidget* chart = test_charts_[t][static_cast<std::size_t>(c)];
            // Four charts are kept for each test and the surplus hidden: an oedometer test shows
            // the first two, and its second row of charts takes no room.
            chart->setVisible(c < test_chart_count_of(*tests[t]));
            chart->set_content(test_plot(*tests[t], static_cast<TestChart>(c)));
        }
    }
    objective_chart_->set_content(objective_plot(history_));
    envelope_chart_->set_content(envelope_plot(tests, shown_objective_ > 0.0 ? shown_.data() : nullptr));
}

void WorkbenchWindow::refresh_parameters() {
    // The last argument says whether shown_ holds a found result; after a Start it is all zeros
    // until a candidate scores above 0.
    fill_parameter_table(parameters_, ranges_, shown_, shown_objective_ > 0.0);
}

void WorkbenchWindow::closeEvent(QCloseEvent* event) {
    // Closing asks nothing, even during a run. Ending the program's event loop leaves the stopping
    // of background steps and of the batch child to the destructor.
    event->accept();
    QApplication::quit();
}

} // namespace korvo::window
