#include "korvo_window.h"

#include "warning_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>

namespace korvo::window {

namespace {

constexpr int status_timeout_ms = 5000;

QString text_of(const std::string& text) {
    return QString::fromStdString(text);
}

void set_indicator(QLabel* indicator, IndicatorColour colour) {
    const char* background = colour == IndicatorColour::red ? "#ff0000" : "#000000";
    indicator->setStyleSheet(QString("QLabel { background-color: %1; color: white; }").arg(background));
    indicator->setProperty("colour", colour == IndicatorColour::red ? "red" : "black");
}

} // namespace

// Forwards the logic's display hooks to the window.
class WindowEvents : public KorvoEvents {
  public:
    explicit WindowEvents(KorvoWindow& window) : window_(window) {}
    void message_box(MessageKind kind, const std::string& text) override { window_.present(kind, text); }
    void repaint() override { window_.refresh(); }
    void draw_experimental() override {
        window_.charts_.draw_experimental(window_.logic().state());
        window_.show_charts();
    }
    void draw_simulated() override {
        window_.charts_.draw_simulated(window_.logic().state());
        window_.show_charts();
    }
    void press_ignored(const std::string& button) override {
        window_.statusBar()->showMessage(
            QString::fromStdString(button) + " ignored: a child program is running.", status_timeout_ms);
    }
    // The loop keeps polling with a red "GA" indicator; one box and the
    // status line tell why (the engine's status line and its own reason),
    // until the user ends the program.
    void engine_failed(const std::string& status_line) override {
        const QString text = "The GA engine reported: " + QString::fromStdString(status_line);
        window_.statusBar()->showMessage(text);
        window_.present(MessageKind::error, text.toStdString());
    }
    // Failures after the first of a generation: the status line, while the
    // child's whole output stays in its log file.
    void status_message(const std::string& text) override {
        window_.statusBar()->showMessage(QString::fromStdString(text));
    }
    bool confirm_go_on(const std::string& text) override { return window_.ask_go_on(text); }
    void warning_window(bool visible) override {
        window_.warning_->setVisible(visible);
        if (visible) window_.warning_->repaint();
    }

  private:
    KorvoWindow& window_;
};

KorvoWindow::KorvoWindow(KorvoOptions options)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      events_(std::make_unique<WindowEvents>(*this)), launcher_([this] { on_child_exit(); }) {
    logic_ = std::make_unique<Korvo>(launcher_, clock_, *events_, std::move(options));
    setObjectName("KorvoForm");
    setWindowTitle("Korvo Project (020809.1749)");
    build_controls();
    warning_ = new WarningWindow(this);
    warning_->hide();

    connect(&timer_, &QTimer::timeout, this, [this] { on_tick(); });
    refresh();
    show_charts();
    // The start-up tick runs Init 100 ms after the window exists.
    follow_timer();
}

KorvoWindow::~KorvoWindow() = default;

QString KorvoWindow::status_text() const {
    return statusBar()->currentMessage();
}

void KorvoWindow::call_logic(const std::function<void()>& call) {
    // Handlers never overlap: the timer is stopped while one runs, and
    // re-armed from the state afterwards.
    timer_.stop();
    ++handler_depth_;
    call();
    --handler_depth_;
    follow_timer();
}

void KorvoWindow::follow_timer() {
    if (handler_depth_ > 0) return;
    const TimerState& timer = logic_->state().timer;
    if (!timer.running || timer.handler == TimerHandler::none) {
        timer_.stop();
        return;
    }
    // Polling handlers wait Intval between looks at the children's files. When
    // the next step is merely due (a candidate list was accepted or a
    // candidate scored), it runs as soon as the event loop has repainted,
    // instead of idling a whole polling interval per candidate.
    timer_.start(timer.handler == TimerHandler::ButtonStartClick ? 0 : timer.interval_ms);
}

void KorvoWindow::on_tick() {
    if (handler_depth_ > 0) return;
    call_logic([this] { logic_->OnTimer(); });
}

void KorvoWindow::on_child_exit() {
    // A finished child wakes its waiting handler at once instead of at the
    // next polling tick. Inside a handler the re-armed timer notices later.
    const TimerState& timer = logic_->state().timer;
    const bool waiting =
        timer.handler == TimerHandler::WaitGADone || timer.handler == TimerHandler::WaitFEMDone;
    if (handler_depth_ > 0 || !timer.running || !waiting) return;
    on_tick();
}

bool KorvoWindow::refuse_while_busy(const char* button, bool start_button) {
    const TimerState& timer = logic_->state().timer;
    QString why;
    if (handler_depth_ > 0) {
        why = "the loop is reading a child's outputs";
    } else if (timer.running && timer.handler == TimerHandler::WaitGADone) {
        why = "the loop is waiting for the GA engine";
    } else if (timer.running && timer.handler == TimerHandler::WaitFEMDone) {
        why = "the loop is waiting for the FEM solver";
    } else if (logic_->child_running()) {
        why = "a child program is still running";
    } else if (!start_button && timer.running && timer.handler == TimerHandler::ButtonStartClick) {
        // Start may advance a pending step; Continue and The Best would
        // start a second run over the same files.
        why = "the identification is running";
    }
    if (why.isEmpty()) return false;
    statusBar()->showMessage(QString("%1 ignored: %2.").arg(button, why), status_timeout_ms);
    return true;
}

void KorvoWindow::open_file(OpenKind kind) {
    if (handler_depth_ > 0) return;
    QString path;
    if (chooser_) {
        path = chooser_(kind);
    } else {
        const std::unique_ptr<QFileDialog> dialog = open_dialog(kind);
        if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
            path = dialog->selectedFiles().first();
    }
    if (path.isEmpty()) return;
    const std::string chosen = path.toStdString();
    call_logic([this, kind, &chosen] {
        switch (kind) {
        case OpenKind::experimental:
            logic_->ButtonOpenTClick(chosen);
            break;
        case OpenKind::fem:
            logic_->ButtonOpenFClick(chosen);
            break;
        case OpenKind::ga:
            logic_->ButtonOpenGClick(chosen);
            break;
        }
    });
}

std::unique_ptr<QFileDialog> KorvoWindow::open_dialog(OpenKind kind) {
    static const char* const titles[] = {"Read experimental data", "Read FEM model parameters",
                                         "Read GA parameters"};
    // The filters match the lower- and upper-case extensions; files written
    // on other systems often carry ".INP" or ".GA".
    const QStringList filters = {"Experimental data files [*.exp.txt] (*.exp.txt *.EXP.TXT)",
                                 "FEM input files [*.inp] (*.inp *.INP)",
                                 "GA input files [*.ga] (*.ga *.GA)"};
    auto dialog = std::make_unique<QFileDialog>(this, "Open file");
    dialog->setWindowTitle(titles[static_cast<int>(kind)]);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setDefaultSuffix("txt");
    dialog->setOption(QFileDialog::HideNameFilterDetails, true);
    dialog->setNameFilters(filters);
    dialog->selectNameFilter(filters[static_cast<int>(kind)]);
    // The solver input and the GA file lie in the FEM and GA folders of the
    // experimental file's folder.
    const std::string& dir = logic_->state().names.CurrentDir;
    if (!dir.empty()) {
        const char* sub = kind == OpenKind::fem ? "FEM" : kind == OpenKind::ga ? "GA" : "";
        dialog->setDirectory(QString::fromStdString(dir) + sub);
    }
    return dialog;
}

void KorvoWindow::refresh() {
    const WindowTexts& ui = logic_->state().ui;
    group_triaxial_->setTitle(text_of(ui.GroupBox1));
    group_fem_->setTitle(text_of(ui.GroupBox2));
    group_ga_->setTitle(text_of(ui.GroupBox3));
    label_t1_->setText(text_of(ui.LabelT1));
    label_t2_->setText(text_of(ui.LabelT2));
    label_f1_->setText(text_of(ui.LabelF1));
    label_f2_->setText(text_of(ui.LabelF2));
    label_g1_->setText(text_of(ui.LabelG1));
    label_g2_->setText(text_of(ui.LabelG2));
    label_triax_file_->setText(text_of(ui.LabelTriaxFile));
    label_fem_in_->setText(text_of(ui.LabelFEMin));
    label_dir_->setText(text_of(ui.LabelDir));
    label_fem_out_->setText(text_of(ui.LabelFEMout));
    label_fem_ctr_->setText(text_of(ui.LabelFEMctr));
    label_ga_in_->setText(text_of(ui.LabelGAin));
    label_ga_out_->setText(text_of(ui.LabelGAout));
    label_ga_ctr_->setText(text_of(ui.LabelGActr));
    label_obj_->setText(text_of(ui.LabelObj));
    button_start_->setText(text_of(ui.ButtonStart));
    panel_->setText(text_of(ui.Panel1));
    set_indicator(indicator_ga_, ui.LabelGA);
    set_indicator(indicator_fem_, ui.LabelFEM);
    button_open_t_->setEnabled(ui.ButtonOpenTEnabled);
    button_open_f_->setEnabled(ui.ButtonOpenFEnabled);
    button_open_g_->setEnabled(ui.ButtonOpenGEnabled);
    track_bar1_->setEnabled(ui.TrackBar1Enabled);
    // Repaint now: a handler may pause before it returns to the event loop.
    client_->repaint();
    if (observer_) observer_();
}

void KorvoWindow::show_charts() {
    for (int i = 0; i < chart_count; ++i)
        images_[static_cast<std::size_t>(i)]->setPixmap(QPixmap::fromImage(charts_.image(i)));
}

void KorvoWindow::present(MessageKind kind, const std::string& text) {
    const QString message = text_of(text);
    if (presenter_) {
        presenter_(kind, message);
        return;
    }
    switch (kind) {
    case MessageKind::error:
        QMessageBox::critical(this, "Korvo", message);
        break;
    case MessageKind::information:
        QMessageBox::information(this, "Korvo", message);
        break;
    case MessageKind::warning:
        QMessageBox::warning(this, "Korvo", message);
        break;
    }
}

bool KorvoWindow::ask_go_on(const std::string& text) {
    const QString question = text_of(text);
    if (answerer_) return answerer_(question);
    return QMessageBox::question(this, "Korvo", question + "\n\nGo on anyway?",
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void KorvoWindow::exit_application() {
    // Running children are left to finish on their own.
    QApplication::quit();
}

void KorvoWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    exit_application();
}

} // namespace korvo::window
