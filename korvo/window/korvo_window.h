// The coordinator's main window: the three open buttons with their file
// captions, the four charts, the objective, the "GA" and "FEM" indicators,
// Start / The Best / Continue / Exit, the type of analysis, and the two track
// bars of the polling interval and the pause before reading a child's
// outputs. One QTimer drives the identification loop: after every call into
// the logic it follows the timer data of the state (handler, interval,
// running), and on a tick it runs the handler the state names.
#pragma once

#include "charts.h"
#include "korvo.h"
#include "qt_host.h"

#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <memory>

class QFileDialog;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;

namespace korvo::window {

class WarningWindow;

// Which file the open dialog asks for.
enum class OpenKind { experimental = 0, fem = 1, ga = 2 };

class KorvoWindow : public QMainWindow {
  public:
    explicit KorvoWindow(KorvoOptions options = {});
    ~KorvoWindow() override;

    // Chooses a file for an open button; an empty result means cancelled.
    // The default shows the open dialog.
    using FileChooser = std::function<QString(OpenKind kind)>;
    void set_file_chooser(FileChooser chooser) { chooser_ = std::move(chooser); }
    // Shows a message; the default is a modal message box.
    using MessagePresenter = std::function<void(MessageKind kind, const QString& text)>;
    void set_message_presenter(MessagePresenter presenter) { presenter_ = std::move(presenter); }
    // Answers a yes/no question (a mesh of another size than the measured
    // specimen: go on?); the default is a modal question box.
    using QuestionAnswerer = std::function<bool(const QString& question)>;
    void set_question_answerer(QuestionAnswerer answerer) { answerer_ = std::move(answerer); }
    // Called after every refresh of the captions, colours and enabled
    // controls (for tools and tests that follow the loop).
    void set_refresh_observer(std::function<void()> observer) { observer_ = std::move(observer); }

    Korvo& logic() { return *logic_; }
    const ChartImages& charts() const { return charts_; }
    WarningWindow* warning_window() const { return warning_; }
    // The client area holding every control at its place.
    QWidget* client() const { return client_; }
    // The text of the status line (ignored presses are explained there).
    QString status_text() const;

    // The open dialog as the buttons show it (title, filters, selected
    // filter, starting folder).
    std::unique_ptr<QFileDialog> open_dialog(OpenKind kind);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    friend class WindowEvents;

    void build_controls();
    // Runs one call into the logic with the loop timer stopped, then lets the
    // timer follow the state.
    void call_logic(const std::function<void()>& call);
    void follow_timer();
    void on_tick();
    void on_child_exit();
    void open_file(OpenKind kind);
    // Explains a press that is ignored because a child program is running or
    // a handler is at work; false when the press may go ahead.
    bool refuse_while_busy(const char* button, bool start_button);
    void refresh();
    void show_charts();
    void present(MessageKind kind, const std::string& text);
    bool ask_go_on(const std::string& text);
    void exit_application();

    std::unique_ptr<KorvoEvents> events_;
    WatchingLauncher launcher_;
    EventLoopClock clock_;
    std::unique_ptr<Korvo> logic_;
    ChartImages charts_;
    QTimer timer_;
    int handler_depth_ = 0;
    FileChooser chooser_;
    MessagePresenter presenter_;
    QuestionAnswerer answerer_;
    std::function<void()> observer_;

    QWidget* client_ = nullptr;
    WarningWindow* warning_ = nullptr;
    QGroupBox *group_triaxial_ = nullptr, *group_fem_ = nullptr, *group_ga_ = nullptr;
    QLabel *label_t1_ = nullptr, *label_t2_ = nullptr, *label_f1_ = nullptr, *label_f2_ = nullptr;
    QLabel *label_g1_ = nullptr, *label_g2_ = nullptr;
    QLabel *label_triax_file_ = nullptr, *label_fem_in_ = nullptr, *label_dir_ = nullptr;
    QLabel *label_fem_out_ = nullptr, *label_fem_ctr_ = nullptr, *label_ga_in_ = nullptr;
    QLabel *label_ga_out_ = nullptr, *label_ga_ctr_ = nullptr, *label_obj_ = nullptr;
    QLabel *indicator_ga_ = nullptr, *indicator_fem_ = nullptr, *panel_ = nullptr;
    std::array<QLabel*, chart_count> images_{};
    QPushButton *button_open_t_ = nullptr, *button_open_f_ = nullptr, *button_open_g_ = nullptr;
    QPushButton *button_start_ = nullptr, *button_best_ = nullptr, *button_continue_ = nullptr;
    QPushButton* button_exit_ = nullptr;
    QRadioButton *radio_total_ = nullptr, *radio_effective_ = nullptr;
    QSlider *track_bar1_ = nullptr, *track_bar2_ = nullptr;
};

} // namespace korvo::window
