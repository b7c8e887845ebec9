// The controls of the main window at their places, with their captions,
// and the bindings of the buttons, radio buttons and track bars.
#include "korvo_window.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>

namespace korvo::window {

namespace {

// The controls placed in build_controls end at x = 565 and y = 541, so these bounds leave a margin
// of 3 and 2 pixels. The client widget clips whatever reaches past them, so a control moved or
// widened further needs larger values here.
constexpr int client_width = 568;
constexpr int client_height = 543;

const char* const file_caption_style =
    "QLabel { background-color: #808080; color: white; font-weight: bold; }";
const char* const chart_caption_style = "QLabel { background-color: white; font-weight: bold; }";

// The parent widget owns the label and deletes it, so callers may drop the returned pointer, as
// the fixed captions do. The place is in the parent's coordinates, not the window's.
QLabel* make_label(QWidget* parent, const char* name, const QString& text, QRect place, bool bold = false,
                   Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(place);
    label->setAlignment(alignment);
    if (bold) {
        // font() gives read-only access, so the weight is changed on a copy and set back. Only the
        // weight becomes the label's own; its size still follows the parent's font.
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

// Builds on make_label's bold, centred form and then gives the label its own pixel size, which
// keeps it at 34 when the client's font is set to 11 at the end of build_controls.
QLabel* make_indicator(QWidget* parent, const char* name, const char* text, QRect place) {
    QLabel* label = make_label(parent, name, text, place, true, Qt::AlignCenter);
    QFont font = label->font();
    font.setPixelSize(34);
    label->setFont(font);
    // A label does not paint its own background by default. With this set, the background colour
    // of its palette fills the whole rectangle.
    label->setAutoFillBackground(true);
    return label;
}

QSlider* make_track_bar(QWidget* parent, const char* name, int position, QRect place) {
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setObjectName(name);
    // The range has to come before the value, because a slider clamps a new value to its current
    // range.
    bar->setRange(1, 10);
    bar->setPageStep(1);
    bar->setValue(position);
    bar->setTickPosition(QSlider::TicksBelow);
    bar->setTickInterval(1);
    bar->setGeometry(place);
    return bar;
}

} // namespace

// Creates the widgets first, then connects them, then fixes the font and the window size. That
// order matters: the starting values are set while nothing is connected, so building the form
// calls no handler, and the size is taken once everything is in place.
void KorvoWindow::build_controls() {
    client_ = new QWidget(this);
    client_->setObjectName("client");
    client_->setFixedSize(client_width, client_height);
    setCentralWidget(client_);
    QWidget* c = client_;

    // Controls inside a group box are placed relative to the box. The open button at (8, 76) here
    // therefore appears at (12, 80) of the client area, and moving the box moves its contents
    // along.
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

    // Captions that never change are not kept in a member; the client widget owns them. Only the
    // labels whose text is filled in later are stored.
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

    // Top left corners of the four captions, in the order of chart_captions and images_: left to
    // right, then down. The columns start 188 pixels apart, which must stay above chart_width to
    // keep the images from overlapping.
    const QPoint chart_places[chart_count] = {{4, 164}, {192, 164}, {4, 300}, {192, 300}};
    for (int i = 0; i < chart_count; ++i) {
        const QPoint at = chart_places[i];
        // Gives Label1 to Label4, which is why the fixed captions elsewhere in this method are
        // numbered from 5. The string is a named local so that c_str() stays valid during the
        // call.
        const std::string caption_name = "Label" + std::to_string(i + 1);
        QLabel* caption = make_label(c, caption_name.c_str(), chart_captions[static_cast<std::size_t>(i)],
                                     {at.x(), at.y(), 89, 16}, true, Qt::AlignCenter);
        caption->setStyleSheet(chart_caption_style);
        const std::string image_name = "Image" + std::to_string(i + 1);
        // The image starts 20 pixels below the top of its 16 pixel caption, leaving a gap of 4.
        // The first one thus has its corner at (4, 184).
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

    // Both radio buttons have this box as parent, and Qt makes sibling radio buttons exclusive.
    // Choosing one clears the other without further code.
    QGroupBox* analysis = make_group(c, "GroupBox4", " Type of analysis ", {4, 436, 373, 49});
    radio_total_ = new QRadioButton("Total parameters", analysis);
    radio_total_->setObjectName("RadioButtonTotal");
    radio_total_->setGeometry(32, 20, 133, 17);
    radio_total_->setChecked(true);
    radio_effective_ = new QRadioButton("Effective parameters", analysis);
    radio_effective_->setObjectName("RadioButtonEffective");
    radio_effective_->setGeometry(208, 20, 153, 17);

    // The two bars start at 4 and 5 within their range of 1 to 10. These positions are not
    // reported to the logic here, since the bars are connected further down.
    track_bar1_ = make_track_bar(c, "TrackBar1", 4, {4, 492, 185, 45});
    track_bar1_->setCursor(Qt::PointingHandCursor);
    track_bar1_->setToolTip("Intervals [s]");
    track_bar2_ = make_track_bar(c, "TrackBar2", 5, {200, 492, 185, 45});
    panel_ = make_label(c, "Panel1", "", {392, 492, 169, 49}, false, Qt::AlignCenter);
    panel_->setFrameStyle(QFrame::Panel | QFrame::Raised);

    connect(button_open_t_, &QPushButton::clicked, this, [this] { open_file(OpenKind::experimental); });
    connect(button_open_f_, &QPushButton::clicked, this, [this] { open_file(OpenKind::fem); });
    connect(button_open_g_, &QPushButton::clicked, this, [this] { open_file(OpenKind::ga); });
    // The busy check comes first and the logic is called only when it returns false. Start passes
    // true as the second argument, while Continue and The Best pass false.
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
    // Moving either bar reports the positions of both. The values are read when the signal arrives
    // and copied into the inner function, so the logic gets the pair as it was at that moment. The
    // signal's own argument is not needed, and Qt allows a handler to leave it out.
    const auto track_bars_changed = [this] {
        const int p1 = track_bar1_->value(), p2 = track_bar2_->value();
        call_logic([this, p1, p2] { logic_->TrackBarOnChange(p1, p2); });
    };
    connect(track_bar1_, &QSlider::valueChanged, this, track_bars_changed);
    connect(track_bar2_, &QSlider::valueChanged, this, track_bars_changed);

    // Setting the font on the client hands the size of 11 pixels down to the children that have
    // not set one themselves. Bold labels keep their weight, the objective keeps its 17 pixels and
    // the indicators keep their 34.
    QFont base = c->font();
    base.setPixelSize(11);
    c->setFont(base);

    // Below the client area: notes on presses that were ignored.
    statusBar()->setSizeGripEnabled(false);
    // The client has a fixed size, so the size hint is that area plus the status bar. Fixing the
    // window to it prevents resizing, which would not move the controls because they have no
    // layout.
    adjustSize();
    setFixedSize(sizeHint());
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

} // namespace korvo::window
