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

constexpr int client_width = 568;
constexpr int client_height = 543;
constexpr int status_timeout_ms = 5000;

const char* const file_caption_style =
    "QLabel { background-color: #808080; color: white; font-weight: bold; }";
const char* const chart_caption_style = "QLabel { background-color: white; font-weight: bold; }";

QString text_of(const std::string& text) {
    return QString::fromStdString(text);
}

QLabel* make_label(QWidget* parent, const char* name, const QString& text, QRect place, bool bold = false,
                   Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(place);
    label->setAlignment(alignment);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

QLabel* make_file_caption(QWidget* parent, const char* name, QRect place) {
    QLabel* label = make_label(parent, name, "-", place);
    label->setStyleSheet(file_caption_style);
    return label;
}

QPushButton* make_button(QWidget* parent, const char* name, const char* text, QRect place) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(place);
    button->setAutoDefault(false);
    return button;
}

QGroupBox* make_group(QWidget* parent, const char* name, const char* title, QRect place) {
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(name);
    group->setGeometry(place);
    return group;
}

QLabel* make_indicator(QWidget* parent, const char* name, const char* text, QRect place) {
    QLabel* label = make_label(parent, name, text, place, true, Qt::AlignCenter);
    QFont font = label->font();
    font.setPixelSize(34);
    label->setFont(font);
    label->setAutoFillBackground(true);
    return label;
}

void set_indicator(QLabel* indicator, IndicatorColour colour) {
    const char* background = colour == IndicatorColour::red ? "#ff0000" : "#000000";
    indicator->setStyleSheet(QString("QLabel { background-color: %1; color: white; }").arg(background));
    indicator->setProperty("colour", colour == IndicatorColour::red ? "red" : "black");
}

QSlider* make_track_bar(QWidget* parent, const char* name, int position, QRect place) {
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setObjectName(name);
    bar->setRange(1, 10);
    bar->setPageStep(1);
    bar->setValue(position);
    bar->setTickPosition(QSlider::TicksBelow);
    bar->setTickInterval(1);
    bar->setGeometry(place);
    return bar;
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
    // The loop keeps polling with a red "GA" indicator; the status line
    // tells why, until the user ends the program.
    void engine_failed(const std::string& status_line) override {
        window_.statusBar()->showMessage("The GA engine reported: " + QString::fromStdString(status_line));
    }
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

void KorvoWindow::build_controls() {
    client_ = new QWidget(this);
    client_->setObjectName("client");
    client_->setFixedSize(client_width, client_height);
    setCentralWidget(client_);
    QWidget* c = client_;

    group_triaxial_ = make_group(c, "GroupBox1", " Triaxial: ", {4, 4, 185, 109});
    label_t1_ = make_label(group_triaxial_, "LabelT1", "", {4, 24, 177, 16}, false, Qt::AlignCenter);
    label_t2_ = make_label(group_triaxial_, "LabelT2", "", {4, 48, 177, 16}, false, Qt::AlignCenter);
    button_open_t_ =
        make_button(group_triaxial_, "ButtonOpenT", "Open triaxial test results", {8, 76, 169, 25});

    group_fem_ = make_group(c, "GroupBox2", " FEM: ", {192, 4, 185, 109});
    label_f1_ = make_label(group_fem_, "LabelF1", "", {4, 24, 177, 16}, false, Qt::AlignCenter);
    label_f2_ = make_label(group_fem_, "LabelF2", "", {4, 48, 177, 16}, false, Qt::AlignCenter);
    button_open_f_ = make_button(group_fem_, "ButtonOpenF", "Open FEM input data", {8, 76, 169, 25});

    group_ga_ = make_group(c, "GroupBox3", " GA: ", {380, 4, 185, 109});
    label_g1_ = make_label(group_ga_, "LabelG1", "", {4, 24, 177, 16}, false, Qt::AlignCenter);
    label_g2_ = make_label(group_ga_, "LabelG2", "", {4, 48, 177, 16}, false, Qt::AlignCenter);
    button_open_g_ = make_button(group_ga_, "ButtonOpenG", "Open GA input data", {8, 76, 169, 25});

    make_label(c, "Label9", "Triax file : ", {4, 120, 73, 16}, true);
    label_triax_file_ = make_file_caption(c, "LabelTriaxFile", {76, 120, 205, 16});
    make_label(c, "Label5", "FEM(in):", {4, 140, 58, 16}, true);
    label_fem_in_ = make_file_caption(c, "LabelFEMin", {76, 140, 205, 16});
    make_label(c, "Label10", "Directory:", {288, 116, 68, 16}, true);
    label_dir_ = make_file_caption(c, "LabelDir", {360, 116, 205, 16});
    make_label(c, "Label6", "FEM(out):", {288, 136, 67, 16}, true);
    label_fem_out_ = make_file_caption(c, "LabelFEMout", {360, 136, 205, 16});
    make_label(c, "Label7", "FEM(ctr):", {288, 156, 63, 16}, true);
    label_fem_ctr_ = make_file_caption(c, "LabelFEMctr", {360, 156, 205, 16});
    make_label(c, "Label8", "GA(in):", {444, 176, 48, 16}, true);
    label_ga_in_ = make_file_caption(c, "LabelGAin", {382, 192, 183, 16});
    make_label(c, "Label11", "GA(out):", {440, 212, 57, 16}, true);
    label_ga_out_ = make_file_caption(c, "LabelGAout", {382, 228, 183, 16});
    make_label(c, "Label12", "GA(ctr):", {444, 248, 53, 16}, true);
    label_ga_ctr_ = make_file_caption(c, "LabelGActr", {382, 264, 183, 16});

    const QPoint chart_places[chart_count] = {{4, 164}, {192, 164}, {4, 300}, {192, 300}};
    for (int i = 0; i < chart_count; ++i) {
        const QPoint at = chart_places[i];
        const std::string caption_name = "Label" + std::to_string(i + 1);
        QLabel* caption = make_label(c, caption_name.c_str(), chart_captions[static_cast<std::size_t>(i)],
                                     {at.x(), at.y(), 89, 16}, true, Qt::AlignCenter);
        caption->setStyleSheet(chart_caption_style);
        const std::string image_name = "Image" + std::to_string(i + 1);
        QLabel* image =
            make_label(c, image_name.c_str(), "", {at.x(), at.y() + 20, chart_width, chart_height});
        images_[static_cast<std::size_t>(i)] = image;
    }

    make_label(c, "Label13", "Objective", {444, 284, 67, 16}, true);
    label_obj_ = make_label(c, "LabelObj", "", {412, 304, 121, 21}, true, Qt::AlignCenter);
    QFont objective_font = label_obj_->font();
    objective_font.setPixelSize(17);
    label_obj_->setFont(objective_font);

    indicator_ga_ = make_indicator(c, "LabelGA", "GA", {392, 332, 173, 49});
    indicator_fem_ = make_indicator(c, "LabelFEM", "FEM", {392, 380, 173, 45});

    button_start_ = make_button(c, "ButtonStart", "Start", {392, 432, 85, 25});
    button_best_ = make_button(c, "ButtonBest", "The Best", {480, 432, 85, 25});
    button_continue_ = make_button(c, "ButtonContinue", "Continue", {392, 460, 85, 25});
    button_exit_ = make_button(c, "ButtonExit", "Exit", {480, 460, 85, 25});

    QGroupBox* analysis = make_group(c, "GroupBox4", " Type of analysis ", {4, 436, 373, 49});
    radio_total_ = new QRadioButton("Total parameters", analysis);
    radio_total_->setObjectName("RadioButtonTotal");
    radio_total_->setGeometry(32, 20, 133, 17);
    radio_total_->setChecked(true);
    radio_effective_ = new QRadioButton("Effective parameters", analysis);
    radio_effective_->setObjectName("RadioButtonEffective");
    radio_effective_->setGeometry(208, 20, 153, 17);

    track_bar1_ = make_track_bar(c, "TrackBar1", 4, {4, 492, 185, 45});
    track_bar1_->setCursor(Qt::PointingHandCursor);
    track_bar1_->setToolTip("Intervals [s]");
    track_bar2_ = make_track_bar(c, "TrackBar2", 5, {200, 492, 185, 45});
    panel_ = make_label(c, "Panel1", "", {392, 492, 169, 49}, false, Qt::AlignCenter);
    panel_->setFrameStyle(QFrame::Panel | QFrame::Raised);

    connect(button_open_t_, &QPushButton::clicked, this, [this] { open_file(OpenKind::experimental); });
    connect(button_open_f_, &QPushButton::clicked, this, [this] { open_file(OpenKind::fem); });
    connect(button_open_g_, &QPushButton::clicked, this, [this] { open_file(OpenKind::ga); });
    connect(button_start_, &QPushButton::clicked, this, [this] {
        if (!refuse_while_busy("Start", true)) call_logic([this] { logic_->ButtonStartClick(); });
    });
    connect(button_continue_, &QPushButton::clicked, this, [this] {
        if (!refuse_while_busy("Continue", false)) call_logic([this] { logic_->ButtonContinueClick(); });
    });
    connect(button_best_, &QPushButton::clicked, this, [this] {
        if (!refuse_while_busy("The Best", false)) call_logic([this] { logic_->ButtonBestClick(); });
    });
    connect(button_exit_, &QPushButton::clicked, this, [this] { exit_application(); });
    // The analysis type is read when the next objective is computed.
    connect(radio_effective_, &QRadioButton::toggled, this,
            [this](bool effective) { logic_->state().EffectiveAnalysis = effective; });
    const auto track_bars_changed = [this] {
        const int p1 = track_bar1_->value(), p2 = track_bar2_->value();
        call_logic([this, p1, p2] { logic_->TrackBarOnChange(p1, p2); });
    };
    connect(track_bar1_, &QSlider::valueChanged, this, track_bars_changed);
    connect(track_bar2_, &QSlider::valueChanged, this, track_bars_changed);

    QFont base = c->font();
    base.setPixelSize(11);
    c->setFont(base);

    // Below the client area: notes on presses that were ignored.
    statusBar()->setSizeGripEnabled(false);
    adjustSize();
    setFixedSize(sizeHint());
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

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
    timer_.start(timer.interval_ms);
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

void KorvoWindow::exit_application() {
    // Running children are left to finish on their own.
    QApplication::quit();
}

void KorvoWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    exit_application();
}

} // namespace korvo::window
