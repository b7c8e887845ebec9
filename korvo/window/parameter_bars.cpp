/*
 * Builds, fills and draws the table of best parameters. make_parameter_table creates the rows
 * once, with placeholder texts and a RangeBar in the bar column; fill_parameter_table then
 * rewrites those cells and hands each bar its range and value. The note column and the bar both
 * take their verdict from bound_note, so the red text and the red mark agree. Filling relies on
 * the cells made at construction, so the table passed in must come from make_parameter_table.
 */
#include "parameter_bars.h"

#include "parameter_names.h"
#include "workbench_window.h"

#include <QHeaderView>
#include <QPainter>
#include <QTableWidget>

#include <cmath>
#include <cstdio>

namespace korvo::window {

namespace {

// The decimal sign follows LC_NUMERIC, which run_window sets to "C" after Qt has started.
QString number(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return QString::fromLatin1(text);
}

} // namespace

RangeBar::RangeBar(QWidget* parent) : QWidget(parent) {
    setMinimumWidth(60);
}

void RangeBar::set(double min, double max, double value, bool known) {
    min_ = min;
    max_ = max;
    value_ = value;
    known_ = known;
    update();
}

// Clamped, so a value outside the range is marked at the nearer end. For the range 20 to 80, the
// value 35 gives 15 / 60 = 0.25 and 95 gives 1.0. The -1 tells paintEvent to draw no mark.
double RangeBar::position() const {
    if (!known_ || !(max_ > min_)) return -1.0;
    return std::fmin(1.0, std::fmax(0.0, (value_ - min_) / (max_ - min_)));
}

void RangeBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The inset of 4 pixels at both ends leaves room for the 5-pixel mark, which is centred on its
    // position, at 0 and at 1.
    const QRectF track(4.0, height() / 2.0 - 3.0, width() - 8.0, 6.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(max_ > min_ ? QColor(200, 210, 230) : QColor(220, 220, 220));
    painter.drawRoundedRect(track, 3.0, 3.0);
    const double at = position();
    if (at < 0.0) return;
    // Of the three notes just "at a bound" begins with 'a'; the empty note yields its terminating
    // zero here.
    const bool bound = bound_note(min_, max_, value_)[0] == 'a';
    const double x = track.left() + at * track.width();
    painter.setBrush(bound ? QColor(210, 0, 0) : QColor(0, 60, 170));
    painter.drawRect(QRectF(x - 2.5, 1.0, 5.0, height() - 2.0));
}

const char* bound_note(double min, double max, double value) {
    // Written as a negation so that a NaN bound ends here too, along with equal or reversed
    // bounds.
    if (!(max > min)) return "held";
    const double margin = at_bound_share * (max - min);
    if (value <= min + margin || value >= max - margin) return "at a bound";
    return "";
}

QTableWidget* make_parameter_table(QWidget* parent) {
    auto* table = new QTableWidget(max_parameters, 6, parent);
    table->setObjectName("ParameterTable");
    table->setHorizontalHeaderLabels({"parameter", "min", "best", "max", "range", ""});
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(20);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Must follow the call for all columns, which would otherwise reset this one.
    table->horizontalHeader()->setSectionResizeMode(column_bar, QHeaderView::Stretch);
    for (int i = 0; i < max_parameters; ++i) {
        auto* name = new QTableWidgetItem(QString(parameter_short_names[i]));
        name->setToolTip(parameter_names[i]);
        table->setItem(i, column_name, name);
        // fill_parameter_table writes to these items without a null check, so each of them has to
        // exist.
        for (int c : {column_min, column_value, column_max, column_note}) {
            auto* item = new QTableWidgetItem("-");
            item->setTextAlignment(c == column_note ? Qt::AlignLeft | Qt::AlignVCenter
                                                    : Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(i, c, item);
        }
        table->setCellWidget(i, column_bar, new RangeBar(table));
        table->setRowHidden(i, i >= material_values);
    }
    return table;
}

void fill_parameter_table(QTableWidget* table, const std::vector<std::pair<double, double>>& ranges,
                          const std::array<double, max_parameters>& values, bool known) {
    for (int i = 0; i < max_parameters; ++i) {
        // Rows below material_values stay visible even without ranges; a later row i needs more
        // than i ranges.
        table->setRowHidden(i, i >= material_values && i >= static_cast<int>(ranges.size()));
        const bool ranged = static_cast<int>(ranges.size()) > i;
        const double min = ranged ? ranges[static_cast<std::size_t>(i)].first : 0.0;
        const double max = ranged ? ranges[static_cast<std::size_t>(i)].second : 0.0;
        const double value = values[static_cast<std::size_t>(i)];
        table->item(i, column_min)->setText(ranged ? number(min, 3) : "-");
        table->item(i, column_max)->setText(ranged ? number(max, 3) : "-");
        table->item(i, column_value)->setText(known ? number(value, 3) : "-");
        const char* note = known && ranged ? bound_note(min, max, value) : "";
        table->item(i, column_note)->setText(note);
        table->item(i, column_note)->setForeground(note[0] == 'a' ? QColor(200, 0, 0) : QColor(90, 90, 90));
        // Without a range min and max are both 0, which leaves the bar a grey track with no mark.
        if (auto* bar = static_cast<RangeBar*>(table->cellWidget(i, column_bar)))
            bar->set(min, max, value, known && ranged);
    }
}

} // namespace korvo::window
