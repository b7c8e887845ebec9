// The best parameters beside their search ranges: one row per value of the
// material line with its name, the range's bounds, the value, and a bar
// across the range with the value marked. A value within at_bound_share of
// the range from a bound is marked "at a bound" (the search may have wanted
// to go beyond it); a held value (min = max) is marked "held".
#pragma once

#include "korvo_state.h"

#include <QWidget>

#include <array>
#include <utility>
#include <vector>

class QTableWidget;

namespace korvo::window {

// Columns of the parameter table.
enum ParameterColumn { column_name = 0, column_min, column_value, column_max, column_bar, column_note };

// One bar: the range [min, max] with the value marked.
class RangeBar : public QWidget {
  public:
    explicit RangeBar(QWidget* parent = nullptr);
    void set(double min, double max, double value, bool known);
    double position() const; // the value's place in the range, 0..1 (-1: none)
    QSize sizeHint() const override { return QSize(120, 16); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double min_ = 0.0, max_ = 0.0, value_ = 0.0;
    bool known_ = false;
};

// "at a bound", "held" or "".
const char* bound_note(double min, double max, double value);

QTableWidget* make_parameter_table(QWidget* parent);
// ranges: the GA file's (empty: unknown); values shown when known. The
// optional laws' rows show only when the GA file holds them.
void fill_parameter_table(QTableWidget* table, const std::vector<std::pair<double, double>>& ranges,
                          const std::array<double, max_parameters>& values, bool known);

} // namespace korvo::window
