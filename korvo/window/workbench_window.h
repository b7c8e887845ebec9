// The workbench: a resizable window around the same identification loop as
// the classic form (korvo_window.h), for working with results.
//
//   - open a working folder, a measured test with its solver input and GA
//     file, or a laboratory table (imported to a measured file, the column
//     mapping shown in the log), make a working folder for a measured test,
//     and add further tests to a series;
//   - per test, large charts with axes, units and legends
//     (workbench_charts.h): deviator, volumetric strain (drained) or pore
//     pressure (undrained), stress path q-p', stress ratios; the objective of
//     the best candidate against generation; the strength envelope;
//   - the best parameters so far beside their search ranges, one bar per
//     parameter, a value at a bound marked;
//   - Start, Stop, Continue, The Best, the identifiability analysis, and the
//     charts saved as PNG files. Start runs the identification that the
//     batch command runs: the genetic search shown as it goes (or several
//     starts, as the folder's NAME.identify.txt asks), then the polish and
//     the identifiability analysis, the very steps of the batch mode
//     (identification_steps.h) on a thread of their own (background_steps.h).
//
// Nothing modal interrupts a running identification: messages go to the log
// pane. The candidates of a generation run side by side (KorvoOptions::jobs,
// by default the cores this process may use), and a child's exit wakes the
// loop at once (WatchingLauncher).
#pragma once

#include "background_steps.h"
#include "folder_lock.h"
#include "korvo.h"
#include "qt_host.h"
#include "series_batch.h"
#include "workbench_charts.h"

#include <QMainWindow>
#include <QPointF>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QProcess;
class QPlainTextEdit;
class QSocketNotifier;
class QTabWidget;
class QTableWidget;
class QCheckBox;
class QGridLayout;

namespace korvo {
struct ImportRequest;
struct NewTestRequest;
} // namespace korvo

namespace korvo::window {

// One chart of the workbench: redrawn from its PlotContent at any size.
class PlotWidget : public QWidget {
  public:
    explicit PlotWidget(QWidget* parent = nullptr);
    void set_content(PlotContent plot);
    const PlotContent& content() const { return content_; }
    QSize sizeHint() const override { return QSize(420, 300); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    PlotContent content_;
};

// The tests of the identification, in order: the first one opened, then
// those added to the series.
std::vector<const KorvoState*> tests_of(const Korvo& logic);

// Share of a search range within which a value counts as at its bound.
constexpr double at_bound_share = 0.005;

class WorkbenchWindow : public QMainWindow {
  public:
    explicit WorkbenchWindow(KorvoOptions options = {});
    ~WorkbenchWindow() override;

    // Dialog replacements for tools and tests.
    enum class Ask { measured_test, solver_input, ga_file, table, folder, save_folder, report_file };
    using FileChooser = std::function<QString(Ask what)>;
    void set_file_chooser(FileChooser chooser) { chooser_ = std::move(chooser); }
    using QuestionAnswerer = std::function<bool(const QString& question)>;
    void set_question_answerer(QuestionAnswerer answerer) { answerer_ = std::move(answerer); }
    // Quit the application when an identification ends (for measurements).
    void set_quit_when_done(bool quit) { quit_when_done_ = quit; }
    // Called when an identification has ended and the window shows its result.
    void set_done_observer(std::function<void()> observer) { done_observer_ = std::move(observer); }
    // Called when the identifiability run has ended and its table is shown.
    void set_identifiability_observer(std::function<void()> observer) {
        identifiability_observer_ = std::move(observer);
    }
    // The korvo program for the report's run (default: this program).
    void set_korvo_program(const QString& path) { korvo_program_ = path; }
    // The independent searches of Start (the folder's choices, else 1).
    int starts() const { return starts_; }

    // What the toolbar's actions do, after their dialogs.
    bool open_test(const QString& experimental, const QString& solver_input, const QString& ga_file);
    // Opens the first measured test of a working folder (NAME.exp.txt with
    // FEM/NAME.INP and GA/NAME.GA).
    bool open_folder(const QString& folder);
    // Writes request.out_path from the table; the mapping and the report go
    // to the log and into mapping.
    bool import_table(const ImportRequest& request, QString& mapping);
    // Makes the working folder of a measured test and opens it.
    bool make_test_folder(const NewTestRequest& request);
    bool add_test(const QString& experimental, const QString& solver_input);
    void start();
    void stop();
    void continue_run();
    void run_best();
    void run_identifiability();
    // The report of the best candidate (HTML or PDF by the suffix), written
    // by the batch command that the identifiability run uses, with
    // --report path: the window's report is the batch mode's.
    void write_report(const QString& path);
    // Writes every chart into folder: <test>.png (the --plot sheet of each
    // test), objective.png and envelope.png. false when one could not be
    // written (said in the log).
    bool save_charts(const QString& folder);

    Korvo& logic() { return *logic_; }
    bool running();
    // The parameter table: name, min, best, max, bar.
    QTableWidget* parameter_table() const { return parameters_; }
    // Charts of test t (test_chart_count of them), the objective, the envelope.
    const std::vector<PlotWidget*>& test_charts(std::size_t t) const { return test_charts_.at(t); }
    std::size_t test_count() const { return test_charts_.size(); }
    PlotWidget* objective_chart() const { return objective_chart_; }
    PlotWidget* envelope_chart() const { return envelope_chart_; }
    QPlainTextEdit* log_pane() const { return log_; }
    QPlainTextEdit* identifiability_pane() const { return identifiability_; }
    // Best objective by generation, as the objective chart shows it.
    const std::vector<QPointF>& objective_history() const { return history_; }
    // The values the parameter table shows and their objective.
    const std::array<double, max_parameters>& shown_parameters() const { return shown_; }
    double shown_objective() const { return shown_objective_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    friend class WorkbenchEvents;

    void build();
    void make_logic();
    void call_logic(const std::function<void()>& call);
    void follow_timer();
    void on_tick();
    void on_child_exit();
    void watch_answers();
    void log(const QString& text);
    void report(MessageKind kind, const std::string& text);
    bool ask(const QString& question);
    QString choose(Ask what);
    void refresh_status();
    // During a run the charts, parameters and status are redrawn at most
    // twice a second (each scored candidate marks them stale), so that
    // drawing takes little from the solver runs beside it.
    void schedule_refresh();
    void refresh_all();
    void refresh_charts();
    void rebuild_chart_grid();
    void refresh_parameters();
    void load_ranges();
    void scored(const Evaluation& evaluation);
    void done();
    void load_identifiability_file(const QString& path);
    // The batch options of the open identification, as the printed command
    // gives them.
    SeriesBatchOptions batch_options() const;
    // The steps after the window's own search, then steps_ended.
    void run_after_search();
    void steps_ended(int code, const QString& what);
    // korvo --batch --best on the open tests in a child process, with the
    // report asked for when report_path is not empty.
    void run_best_in_batch(const QString& report_path);
    void update_actions();
    // The folder lock of the open test's folder, taken before anything there
    // is written (Start, Continue, The Best, the analysis) and kept until
    // another folder is opened: a batch run in the same folder is refused,
    // and the window refuses to run beside one. False after a message.
    bool hold_folder_lock();

    std::unique_ptr<KorvoEvents> events_;
    WatchingLauncher launcher_;
    EventLoopClock clock_;
    KorvoOptions options_;
    std::unique_ptr<Korvo> logic_;
    QTimer timer_;
    std::map<int, std::unique_ptr<QSocketNotifier>> answer_watchers_; // by descriptor
    QTimer refresh_timer_;
    int handler_depth_ = 0;
    bool quit_when_done_ = false;
    std::function<void()> done_observer_;
    std::function<void()> identifiability_observer_;
    // The files of the open test, reopened after a stop.
    QString exp_, fem_, ga_;
    FileChooser chooser_;
    QuestionAnswerer answerer_;
    int starts_ = 1;
    std::unique_ptr<BackgroundSteps> steps_;
    std::unique_ptr<FolderLock> folder_lock_;
    std::string locked_folder_;
    QString korvo_program_;
    QProcess* identifiability_run_ = nullptr; // the report's run
    QString identifiability_output_;          // what that run printed

    std::vector<std::pair<double, double>> ranges_;
    std::array<double, max_parameters> shown_{};
    // Values the GA file holds: the 18, or the optional laws' too.
    int shown_count() const;
    // The best file's last record as the shown values; false when the file
    // holds none (a KorvoError names a damaged one).
    bool show_best_record();
    // The shown objective and values, one line each, for the log.
    QString shown_values_text() const;
    double shown_objective_ = 0.0;
    std::vector<QPointF> history_;

    QWidget* chart_page_ = nullptr;
    QGridLayout* chart_grid_ = nullptr;
    std::vector<std::vector<PlotWidget*>> test_charts_;
    std::vector<QLabel*> test_titles_;
    PlotWidget* objective_chart_ = nullptr;
    PlotWidget* envelope_chart_ = nullptr;
    QTableWidget* parameters_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* files_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    QPlainTextEdit* identifiability_ = nullptr;
    QCheckBox* effective_ = nullptr;
    QCheckBox* volumetric_ = nullptr;
    QAction *act_start_ = nullptr, *act_stop_ = nullptr, *act_continue_ = nullptr, *act_best_ = nullptr;
    QAction *act_identifiability_ = nullptr, *act_add_ = nullptr, *act_report_ = nullptr;
};

} // namespace korvo::window
